// The limits of a UCI "go": the clock words go through the same clock arithmetic as UCCI's timed
// go; movetime, depth, nodes and mate set the limits UCI adds.
#include <algorithm>

#include "protocol/time_allocation.h"
#include "protocol/uci_session.h"

namespace zem {

namespace {

// A node limit is checked at every poll: polling every 256 nodes keeps the overshoot small.
constexpr u32 NodeLimitPollMask = 255;
// Plies beyond a mate's own length that a mate search may still need: a reduced quiet move of
// the mating line is found one or two iterations later.
constexpr i32 MateSearchSlack = 2;

i64 AtLeastOne(i64 value) { return std::max<i64>(value, 1); }

void SetClock(SearchLimits& limits, const TimeBudget& budget) {
  limits.mode = ModeClock;
  limits.timeCheckAfter = static_cast<u64>(budget.checkAfter);
  limits.timeTarget = static_cast<u64>(budget.target);
  limits.timeHardLimit = static_cast<u64>(budget.hardLimit);
}

}  // namespace

UciGoPlan PlanUciGo(const UciGoArgs& go, Side sideToMove, i32 moveOverheadMs,
                    bool ponderTimeBonus, u32 pollMask) {
  UciGoPlan plan;
  SearchLimits& limits = plan.limits;
  limits.mode = ModeDepth;
  limits.depthLimit = go.Given(go.depth) ? static_cast<i32>(std::clamp<i64>(go.depth, 1, MaxDepth)) : MaxDepth;
  limits.pollMask = pollMask;
  plan.ponder = go.ponder;
  plan.infinite = go.infinite;

  const bool red = sideToMove == Red;
  const i64 ownTime = red ? go.wtime : go.btime;
  const i64 otherTime = red ? go.btime : go.wtime;
  const i64 ownIncrement = red ? go.winc : go.binc;
  const i64 otherIncrement = red ? go.binc : go.winc;

  if (go.Given(go.mate) && go.mate > 0) {
    plan.mateMoves = static_cast<i32>(std::min<i64>(go.mate, MaxDepth));
    const bool otherLimit = go.Given(go.depth) || go.Given(go.nodes) || go.Given(go.moveTime) ||
                            go.Given(ownTime) || go.infinite;
    if (!otherLimit) limits.depthLimit = std::min(2 * plan.mateMoves - 1 + MateSearchSlack, MaxDepth);
  }
  // A node limit goes before the clock words; "infinite" (which waits for "stop") takes no
  // clock, and so does a line without clock words.
  if (go.Given(go.nodes)) {
    limits.mode = ModeNodes;
    limits.nodeLimit = static_cast<u64>(AtLeastOne(go.nodes));
    limits.pollMask = std::min(pollMask, NodeLimitPollMask);
  } else if (go.Given(go.moveTime) && !go.infinite) {
    const i64 budget = AtLeastOne(go.moveTime - moveOverheadMs);
    SetClock(limits, TimeBudget{budget, budget, budget});
  } else if (go.Given(ownTime) && !go.infinite) {
    ClockRequest request;
    request.time = ownTime - moveOverheadMs;
    request.increment = go.Given(ownIncrement) ? ownIncrement : 0;
    request.opponentGiven = go.Given(otherTime);
    request.opponentTime = go.Given(otherTime) ? otherTime : 0;
    request.opponentIncrement = go.Given(otherIncrement) ? otherIncrement : 0;
    if (go.Given(go.movesToGo) && go.movesToGo > 0) {
      request.movesToGoForm = true;
      request.movesToGo = static_cast<i32>(std::min<i64>(go.movesToGo, 1 << 30));
      request.opponentMovesToGo = request.movesToGo;
    }
    SetClock(limits, AllocateTime(request, true, ponderTimeBonus));
  }
  return plan;
}

}  // namespace zem
