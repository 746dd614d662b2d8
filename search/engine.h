#pragma once

// The one engine object: the option settings, what "go" hands to the search, the position, the
// clock, the transposition table and the per-ply search tables, and the operations of a search.
// It lives for the whole run; its tables are large, so it is created once.

#include <vector>

#include "board/movegen.h"
#include "board/position.h"
#include "board/types.h"
#include "protocol/settings.h"
#include "protocol/text_channel.h"
#include "protocol/ucci_command.h"
#include "search/hash_table.h"
#include "search/move_picker.h"
#include "search/scores.h"
#include "search/thread_pool.h"
#include "support/int_types.h"
#include "support/stopwatch.h"

namespace zem {

// Flags: a UCI "go" may give a node limit and a clock together, and the first reached ends the
// search. The depth limit always applies.
enum SearchMode : i32 {
  ModeDepth = 0,  // no clock: "go depth", "go infinite"
  ModeNodes = 1,  // node limit
  ModeClock = 2,  // the clock forms of "go"
};

// What one "go" asks of the search; filled before each RunSearch.
struct SearchLimits {
  i32 mode = ModeDepth;
  i32 depthLimit = 1;    // last iteration, 1..MaxDepth
  u64 nodeLimit = 1;     // with ModeNodes: main plus quiescence nodes
  u32 pollMask = 4095;   // input is polled every pollMask + 1 main nodes
  u64 timeCheckAfter = 1;  // with ModeClock: the end-of-iteration rule applies after this many ms
  u64 timeTarget = 1;      // with ModeClock: budget compared at the end of an iteration
  u64 timeHardLimit = 1;   // with ModeClock: the input poll stops the search beyond this (not pondering)
};

// One ranked root line of a MultiPV iteration.
struct RootLine {
  Move moves[PvRowLength] = {};
  u16 length = 0;
  i32 score = -Infinity;
};

// The most root lines a MultiPV search ranks.
constexpr i32 MaxMultiPv = 64;

// What the UCI dialect adds to a search: its output form, the limits UCCI has no words for, and
// the ranked root lines. Inactive (UCCI), it changes nothing.
struct UciSearch {
  bool active = false;
  i32 multiPv = 1;
  bool infinite = false;  // "go infinite": "bestmove" waits for "stop"
  i32 mateMoves = 0;      // "go mate N": a mate in N moves or fewer ends the search; 0: none
  std::vector<u32> searchMoves;  // "go searchmoves": the root is restricted to these
  i32 currentLine = 1;    // the multipv number of the root line being searched
  i32 bestScore = -Infinity;  // the score of the best root line, without the random margin
  i32 selDepth = 0;       // the deepest ply reached in the search
  RootLine lines[MaxMultiPv];
  // Command lines read during a search that are for the command loop, in their order: UCI
  // controllers may send the next commands before the answer has come.
  std::vector<MxStringW> heldLines;
};

struct Engine {
  // Output lines and polled input; null (in tests) means nothing is printed or read.
  TextChannel* channel = nullptr;
  UcciCommand pollCommand;
  // The options, including quitRequested, ponder, batch and useBook that the search reads.
  EngineSettings settings;
  SearchLimits limits;
  std::vector<u32> bannedMoves;
  Position position;
  MxStopwatch timer;
  HashTable hashTable;
  // Row p holds the principal variation found from ply p; a 0 move ends a row.
  Move pvLine[MaxSearchPly][PvRowLength] = {};
  u16 pvLength[MaxSearchPly] = {};
  i32 historyTable[HistorySize] = {};
  MoveEntry moveLists[MaxSearchPly][MaxMoveEntries] = {};
  Move killers[MaxSearchPly][2] = {};
  // Indexed by a move: the quiet move that last refuted it (levels with counter moves only).
  Move counterMoves[HistorySize] = {};
  // pickers[0] with moveLists[0] is the root move list of the running search.
  MovePicker pickers[MaxSearchPly] = {};
  u8 stopRequested = 0;
  u8 stopOnPonderhit = 0;
  i32 iterationDepth = 0;
  i32 plyLimit = 0;  // main searches drop into quiescence at this ply (at most MaxDepth)
  i32 stableIterations = 0;
  u64 mainNodes = 0;
  u64 quiescenceNodes = 0;
  UciSearch uci;
  // The main node count from which the next input poll is due.
  u64 nextPollAt = u64{SearchLimits{}.pollMask} + 1;
  // The helper threads of a search with settings.threads above 1 (thread_pool.h); last, so that
  // they end before the table they search with.
  ThreadPool helpers;
  // In a helper thread's engine the worker that runs it, which the input poll asks whether to
  // stop; null in the main engine.
  SearchWorker* worker = nullptr;
};

// ---- The search driver (driver.cpp) ----
// The whole of a "go": trivial cases, book, iterative deepening, the final line. Writes the
// chosen move into bestMove when given.
void RunSearch(Engine& engine, Move* bestMove = nullptr);
// Clears the per-search state and prepares the evaluation of the root position.
void ResetSearchState(Engine& engine);
// "info depth D score S" and, when move is not 0, "pv" and the move.
void PrintInfo(Engine& engine, i32 depth, i32 score, Move move);
// "bestmove M", then "ponder P" when ponderMove is not 0, then "draw" (flag 1) or "resign" (2).
void PrintBestMove(Engine& engine, Move move, Move ponderMove, i32 flag);
void PrintNoBestMove(Engine& engine);

// ---- The root (root_search.cpp) ----
// Whether "banmoves" excluded the move from this search.
bool IsBanned(const Engine& engine, Move move);
// Fills the root list (pickers[0] over moveLists[0]) with the legal moves that are not banned,
// hashMove scored first and the rest in generation order. Returns the number of moves.
i32 BuildRootMoveList(Engine& engine, Move hashMove);
// The best move first next time, and the earlier best moves early.
void RescoreRootList(MovePicker& root, Move best);
// One iteration over the root list. count receives the number of moves that do not lose by
// mate at once. Returns NoScore when the search was stopped.
i32 SearchRoot(Engine& engine, bool pvsFlag, i32 depth, i32 alpha, i32 beta, i32 randomMargin,
               i32& count);
// The principal variation as move texts: the moves that can be played from the position, up to
// max(depth, 1) of them (200 for a mate), ending after the first repeated position.
MxStringW FormatPv(Engine& engine, const Move* line, i32 depth, bool mate);
// The plyLimit of an iteration: 32 below depth 5, 64 below 9, else depth squared, at most
// MaxDepth.
i32 PlyLimitFor(i32 depth);

// ---- The searches (alpha_beta.cpp, quiescence.cpp) ----
// Row ply of the principal variation becomes move followed by row ply + 1.
void ExtendPv(Engine& engine, i32 ply, Move move);
i32 SearchPV(Engine& engine, i32 depth, i32 alpha, i32 beta);
i32 SearchZeroWindow(Engine& engine, i32 depth, i32 beta, bool allowNull);
i32 SearchQuiescence(Engine& engine, i32 alpha, i32 beta);

// ---- Input during a search (input_poll.cpp) ----
// Enforces the node and hard clock limits and answers one waiting command line; true when the
// search must stop (stopRequested is then set). In a helper thread's engine it only asks the
// main thread's stop.
bool PollInput(Engine& engine);
// The command part of PollInput alone: answers one waiting line, true when it stops the search.
bool AnswerPolledCommand(Engine& engine);
// The nodes of the running or last search, over all its threads.
u64 SearchedNodes(const Engine& engine);

}  // namespace zem
