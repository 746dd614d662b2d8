#pragma once

// The time manager: the budgets of a clock "go" (time_budget.h) and the end-of-iteration rules
// that spend them, the adaptive one weighed by how settled the iterations so far are and the
// classical one. Pure functions, so that each rule can be checked case by case without a clock.

#include "board/types.h"
#include "search/search_limits.h"
#include "search/time_budget.h"
#include "support/int_types.h"

namespace zem {

// What the completed iterations of one search say about its best move and score.
struct IterationTrend {
  Move bestMove = NoMove;
  i32 iterations = 0;        // completed iterations
  i32 stableIterations = 0;  // iterations in a row since the best move last changed
  // Changes of the best move, each counting half as much one iteration later.
  double moveChanges = 0;
  i32 lastScore = 0;
  // How far the last iteration's score fell below the one before (negative when it rose).
  i32 scoreDrop = 0;
};

// The trend after one more completed iteration with this best move and score.
IterationTrend NextTrend(const IterationTrend& trend, Move best, i32 score);

// The factor the time target is weighed by: above 1 when the best move keeps changing or the
// score falls, below 1 when the move has held for several iterations.
double TimeScale(const IterationTrend& trend);

// The time the search may use after this trend: the target weighed by TimeScale, within the
// hard limit and at least checkAfter.
u64 IterationBudget(u64 checkAfter, u64 target, u64 hardLimit, const IterationTrend& trend);

// Whether a completed iteration should be the last: the next one, which takes longer than all
// the earlier ones together, could not end within the budget.
bool AdaptiveTimeUp(u64 elapsedMs, u64 checkAfter, u64 target, u64 hardLimit, const IterationTrend& trend);

// The classical end-of-iteration rule: past checkAfter, the target, halved for a steady score and
// again for a best move that has held for three iterations of depth 9 or more.
bool ClassicalTimeUp(u64 elapsedMs, u64 checkAfter, u64 target, const IterationTrend& trend);

// Whether the clock of these limits leaves no room for another iteration after this trend: the
// adaptive rule or the classical one, as the limits say.
bool ClockTimeUp(const SearchLimits& limits, u64 elapsedMs, const IterationTrend& trend);

}  // namespace zem
