// The limits of a UCI "go": the clock words go through the same clock arithmetic as UCCI's timed
// go; movetime, depth, nodes and mate set the limits UCI adds, and every limit given applies.
#include <algorithm>

#include "search/time_budget.h"
#include "protocol/uci_session.h"

namespace zem {

namespace {

// A node limit is checked at every poll: polling every 256 nodes keeps the overshoot small.
constexpr u32 NodeLimitPollMask = 255;
// Plies beyond a mate's own length that a mate search may still need: a reduced quiet move of
// the mating line is found one or two iterations later.
constexpr i32 MateSearchSlack = 2;

i64 AtLeastOne(i64 value) { return std::max<i64>(value, 1); }

// The budgets that end a search at whichever of two limits comes first.
TimeBudget Tighter(const TimeBudget& a, const TimeBudget& b) {
  return TimeBudget{std::min(a.checkAfter, b.checkAfter), std::min(a.target, b.target),
                    std::min(a.hardLimit, b.hardLimit)};
}

void SetClock(SearchLimits& limits, const TimeBudget& budget) {
  limits.mode |= ModeClock;
  limits.timeCheckAfter = static_cast<u64>(budget.checkAfter);
  limits.timeTarget = static_cast<u64>(budget.target);
  limits.timeHardLimit = static_cast<u64>(budget.hardLimit);
}

// A clock word's value, or 0 when it was not given; clamped before any arithmetic.
i64 ClockOrZero(const UciGoArgs& go, i64 value) { return go.Given(value) ? ClampClockMs(value) : 0; }

}  // namespace

UciGoPlan PlanUciGo(const UciGoArgs& go, Side sideToMove, i32 moveOverheadMs, bool ponderTimeBonus, bool adaptiveClock,
                    u32 pollMask) {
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
  // Any clock word makes a timed game: the side to move's own clock, when missing, counts as
  // empty rather than as no limit.
  const bool clockGiven =
      go.Given(ownTime) || go.Given(otherTime) || go.Given(ownIncrement) || go.Given(otherIncrement);
  plan.ownClockMissing = clockGiven && !go.Given(ownTime) && !go.infinite;

  if (go.Given(go.mate) && go.mate > 0) {
    plan.mateMoves = static_cast<i32>(std::min<i64>(go.mate, MaxDepth));
    const bool otherLimit =
        go.Given(go.depth) || go.Given(go.nodes) || go.Given(go.moveTime) || clockGiven || go.infinite;
    if (!otherLimit) limits.depthLimit = std::min(2 * plan.mateMoves - 1 + MateSearchSlack, MaxDepth);
  }
  // Every limit given applies and the first one reached ends the search; "infinite" (which
  // waits for "stop") takes no clock.
  if (go.Given(go.nodes)) {
    limits.mode |= ModeNodes;
    limits.nodeLimit = static_cast<u64>(AtLeastOne(go.nodes));
    limits.pollMask = std::min(pollMask, NodeLimitPollMask);
  }
  if (go.infinite) return plan;
  TimeBudget budget{MaxClockMs, MaxClockMs, MaxClockMs};
  if (go.Given(go.moveTime)) {
    const i64 fixed = AtLeastOne(ClampClockMs(go.moveTime) - moveOverheadMs);
    budget = TimeBudget{fixed, fixed, fixed};
  }
  if (clockGiven) {
    ClockRequest request;
    request.time = ClockOrZero(go, ownTime) - moveOverheadMs;
    request.increment = ClockOrZero(go, ownIncrement);
    request.opponentGiven = go.Given(otherTime);
    request.opponentTime = ClockOrZero(go, otherTime);
    request.opponentIncrement = ClockOrZero(go, otherIncrement);
    if (go.Given(go.movesToGo) && go.movesToGo > 0) {
      request.movesToGoForm = true;
      request.movesToGo = static_cast<i32>(std::min<i64>(go.movesToGo, 1 << 30));
      request.opponentMovesToGo = request.movesToGo;
    }
    // A move time is to be used in full, so the clock's weighing applies only without one.
    limits.adaptiveClock = AdaptiveClockFor(adaptiveClock, request) && !go.Given(go.moveTime);
    budget = Tighter(budget, AllocateTimeFor(limits.adaptiveClock, request, true, ponderTimeBonus));
  }
  if (go.Given(go.moveTime) || clockGiven) SetClock(limits, budget);
  return plan;
}

}  // namespace zem
