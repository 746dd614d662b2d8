#pragma once

// The search's reports and questions in UCI's words (search/search_events.h): info lines with
// the score on the common centipawn scale and the search's figures, the ranked lines of MultiPV,
// "bestmove" with the move to ponder on, and the command lines a controller sends during a
// search that are for the command loop.

#include <vector>

#include "protocol/engine_session.h"
#include "protocol/text_channel.h"
#include "search/search_events.h"
#include "support/wide_string.h"

namespace zem {

// The common centipawn scale: a rook, about 200 units here, is about 900 there.
constexpr i32 CentipawnsOf(i32 score) { return score * 9 / 2; }

// A score as UCI shows it: centipawns, or moves to mate (negative when mated).
struct UciScore {
  bool mate;
  i32 value;
};
UciScore UciScoreOf(i32 score);
void AppendUciScore(MxStringW& line, i32 score);

class UciReporter final : public SearchEvents {
 public:
  UciReporter(TextChannel& output, EngineSession& engine) : channel(output), session(engine) {}

  // "info depth D score ... pv M"; a king left en prise is a mate in one.
  void Answered(MainSearch& search, i32 depth, i32 score, Move move) override;
  // "info depth D seldepth S multipv K score ... nodes N nps N hashfull H time T pv ...", with
  // the bound words when the score fell outside the window; an iteration's closing line only
  // when it says more than the line written last.
  void RootLineImproved(MainSearch& search, const RootLineReport& line) override;
  void RootLineFinished(MainSearch& search, const RootLineReport& line) override;
  // "info string book move MOVE weight WEIGHT".
  void BookMoveOffered(const BookMove& move) override;
  void SearchMovesIgnored() override;
  // The search's figures as they stand at the end, then "bestmove M ponder P", or
  // "bestmove (none)".
  void BestMove(MainSearch& search, Move move, bool resign) override;
  void NoBestMove(MainSearch& search) override;
  // Answers "isready" at once; "stop", "quit" (also the end of the input) and "ponderhit" go to
  // the search; every other line is kept for the loop.
  ControllerWord Listen() override;

  // The oldest line kept for the loop, if any.
  bool TakeHeldLine(MxStringW& line);

 private:
  void WriteRootLine(MainSearch& search, const RootLineReport& line, bool onlyIfNew);
  void ForgetRootLine();

  TextChannel& channel;
  EngineSession& session;
  // Command lines read during a search that are for the command loop, in their order: UCI
  // controllers may send the next commands before the answer has come.
  std::vector<MxStringW> heldLines;
  // The last root line of this search without its figures: its depth, rank, score and bound
  // words, and its moves.
  MxStringW lastRootLine;
  MxStringW lastRootMoves;
};

}  // namespace zem
