#pragma once

// The search's reports and questions in UCCI's words (search/search_events.h).

#include "protocol/engine_session.h"
#include "protocol/text_channel.h"
#include "protocol/ucci_command.h"
#include "search/search_events.h"

namespace zem {

// What UCCI lets an answer add after the move.
enum class AnswerFlag : i32 { None, Draw, Resign };
// "bestmove M", then "ponder P" when ponder is not 0, then "draw" or "resign".
MxStringW UcciBestMoveLine(Move move, Move ponder, AnswerFlag flag);

class UcciReporter final : public SearchEvents {
 public:
  UcciReporter(TextChannel& output, EngineSession& engine) : channel(output), session(engine) {}

  // "info depth D score S pv M".
  void Answered(MainSearch& search, i32 depth, i32 score, Move move) override;
  // "info depth D score S pv M ..." for every new best root move.
  void RootLineImproved(MainSearch& search, const RootLineReport& line) override;
  // UCCI shows the lines as they improve, and nothing more at an iteration's end.
  void RootLineFinished(MainSearch&, const RootLineReport&) override {}
  // "info depth 0 score WEIGHT pv MOVE".
  void BookMoveOffered(const BookMove& move) override;
  // UCCI has no words that restrict the root.
  void SearchMovesIgnored() override {}
  // "bestmove M", with "resign" when there is no move; "nobestmove".
  void BestMove(MainSearch& search, Move move, bool resign) override;
  void NoBestMove(MainSearch& search) override;
  // Answers "isready"; "stop", "quit" (also the end of the input) and "ponderhit" go to the
  // search, every other line is dropped. In batch mode nothing is read.
  ControllerWord Listen() override;

 private:
  TextChannel& channel;
  EngineSession& session;
  UcciCommand command;
};

}  // namespace zem
