// The UCI parser fed arbitrary lines, and every go line it gives planned for both sides: the
// record must hold only what the UCI loop can take, and the limits only what the search obeys.

#include <cstddef>
#include <cstdint>

#include "protocol/uci_command.h"
#include "protocol/uci_session.h"
#include "tests/fuzz/fuzz_input.h"

namespace zem::fuzz {
namespace {

bool NotGivenOrNotNegative(i64 value) { return value == UciGoArgs::NotGiven || value >= 0; }

// A name or value as the parser hands it on: nothing to trim at either end.
bool IsTrimmed(const MxStringW& text) {
  return text.IsEmpty() || (!IsWideSpace(text[0]) && !IsWideSpace(text[text.Length() - 1]));
}

void CheckRecord(const UciCommand& c) {
  const i32 code = static_cast<i32>(c.code);
  Require(code >= static_cast<i32>(UciCode::None) && code <= static_cast<i32>(UciCode::Evaluate), "unknown code");
  // A blank line (which the channel never hands out) is the only one refused without a reason.
  Require(c.code != UciCode::None || !c.refusals.empty() || c.word.IsEmpty(), "a refused line without its reason");
  Require(IsTrimmed(c.optionName) && IsTrimmed(c.optionValue), "an untrimmed option name or value");
  for (const MxStringW& move : c.go.searchMoves)
    Require(move.Length() == 4, "a searchmoves word is not four characters");
  for (const MxStringW& move : c.moveTexts) Require(move.Length() == 4, "a move word is not four characters");
  const UciGoArgs& go = c.go;
  for (const i64 value :
       {go.wtime, go.btime, go.winc, go.binc, go.movesToGo, go.moveTime, go.depth, go.nodes, go.mate, go.perft}) {
    Require(NotGivenOrNotNegative(value), "a go number below 0");
  }
}

void CheckPlan(const UciGoArgs& go, Side side, i32 overhead, bool adaptiveClock) {
  const UciGoPlan plan = PlanUciGo(go, side, overhead, side == Red, adaptiveClock, 4095);
  const SearchLimits& l = plan.limits;
  Require(l.depthLimit >= 1 && l.depthLimit <= MaxDepth, "depth limit out of range");
  Require((l.mode & ~(ModeNodes | ModeClock)) == 0, "unknown mode");
  if ((l.mode & ModeNodes) != 0) Require(l.nodeLimit >= 1, "a node limit of 0");
  if ((l.mode & ModeClock) != 0) {
    Require(1 <= l.timeCheckAfter && l.timeCheckAfter <= l.timeTarget && l.timeTarget <= l.timeHardLimit,
            "clock budgets out of order");
  }
  Require(plan.mateMoves >= 0 && plan.mateMoves <= MaxDepth, "mate moves out of range");
}

}  // namespace
}  // namespace zem::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zem;
  for (const MxStringW& line : fuzz::SplitLines(fuzz::DecodeInput(data, size))) {
    UciCommand command;
    ParseUciCommandLine(line, command);
    fuzz::CheckRecord(command);
    if (command.code != UciCode::Go) continue;
    for (const i32 overhead : {0, DefaultMoveOverheadMs, MaxMoveOverheadMs}) {
      for (const bool adaptiveClock : {false, true}) {
        fuzz::CheckPlan(command.go, Red, overhead, adaptiveClock);
        fuzz::CheckPlan(command.go, Black, overhead, adaptiveClock);
      }
    }
  }
  return 0;
}
