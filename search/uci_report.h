#pragma once

// The UCI dialect's side of a search: its info and bestmove lines, the score on the common
// centipawn scale, the ranked root lines of MultiPV, and the limits UCCI has no words for.

#include "search/engine.h"

namespace zem {

// The common centipawn scale: a rook, about 200 units here, is about 900 there.
constexpr i32 CentipawnsOf(i32 score) { return score * 9 / 2; }
// "info depth D seldepth S multipv K score ... nodes N nps N hashfull H time T pv ..." for a root
// line; the bound words when the score fell outside alpha..beta.
void PrintUciRootLine(Engine& engine, i32 depth, i32 multipv, i32 score, i32 alpha, i32 beta,
                      const Move* line);
// A line of the book probe, in the dialect's form.
void PrintBookLine(Engine& engine, const MxStringW& line);
// Whether a UCI search leaves the book alone: analysis of several lines, a restricted root, a
// mate search.
bool UciSkipsBook(const Engine& engine);
// Drops the root moves that "searchmoves" leaves out (none when it names no legal move); returns
// the new count.
i32 RestrictRootMoves(Engine& engine, i32 count);
// One iteration: SearchRoot, or in UCI mode with MultiPV K the K best root moves, each by a
// search of its own, printed best first at the end.
i32 SearchRootLines(Engine& engine, bool pvsFlag, i32 depth, i32 alpha, i32 beta,
                    i32 randomMargin, i32& count);
// "go mate N": the best line mates in N moves or fewer.
bool MateLimitReached(const Engine& engine);
// Permille of the table's first thousand entries that the running search wrote or read.
i32 HashFullPermille(const HashTable& table);

// In UCI mode, keeps a line the search's poll read for the command loop (anything but "stop",
// "quit", "ponderhit" and "isready"); true when it was kept.
bool HoldsForLater(Engine& engine, const MxStringW& line);

// A score as UCI shows it: centipawns, or moves to mate (negative when mated).
struct UciScore {
  bool mate;
  i32 value;
};
UciScore UciScoreOf(i32 score);
void AppendUciScore(MxStringW& line, i32 score);
// The UCI forms of PrintInfo and PrintBestMove. "bestmove" waits while a ponder or infinite
// search has not been told "stop" or "ponderhit"; no move is "(none)".
void PrintUciInfo(Engine& engine, i32 depth, i32 score, Move move);
void PrintUciBestMove(Engine& engine, Move move);

}  // namespace zem
