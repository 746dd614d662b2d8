#include "search/time_manager.h"

#include <algorithm>

namespace zem {

namespace {

// Each change of the best move adds this share of the target; earlier ones fade by half an
// iteration.
constexpr double ChangeWeight = 0.9;
// A move that has held this many iterations begins to save time, a tenth per further iteration,
// down to half the target.
constexpr i32 SettledAfterIterations = 3;
constexpr double SavingPerIteration = 0.1;
constexpr double SettledFloor = 0.5;
// A score fall of this many units (about a pawn) asks for half the target more, up to 60% more;
// a rise saves at most a quarter.
constexpr double FallUnitsForHalf = 20;
constexpr double FallFloor = 0.75;
constexpr double FallCeiling = 1.6;
// The whole factor stays in this range.
constexpr double ScaleFloor = 0.35;
constexpr double ScaleCeiling = 3.0;
// An iteration takes about as long again as the ones before it together (and a little more):
// one that starts after this share of the budget would end beyond it.
constexpr double NextIterationShare = 0.6;
// Score changes beyond this size are mate distances, not a change of the position's worth.
constexpr i32 LargestScoreChange = 400;

// The classical rule: a score that fell by no more than this counts as steady, and a best move
// counts as held from this depth on, the target halving once more after so many such iterations.
constexpr i32 SteadyScoreSlack = 16;
constexpr i32 StableDepth = 9;
constexpr i32 StableIterationsForHalving = 3;

}  // namespace

IterationTrend NextTrend(const IterationTrend& trend, Move best, i32 score) {
  IterationTrend next = trend;
  const bool changed = trend.iterations > 0 && best != trend.bestMove;
  next.moveChanges = trend.moveChanges / 2 + (changed ? 1 : 0);
  next.stableIterations = changed || trend.iterations == 0 ? 0 : trend.stableIterations + 1;
  next.scoreDrop =
      trend.iterations == 0 ? 0 : std::clamp(trend.lastScore - score, -LargestScoreChange, LargestScoreChange);
  next.lastScore = score;
  next.bestMove = best;
  next.iterations = trend.iterations + 1;
  return next;
}

double TimeScale(const IterationTrend& trend) {
  const double instability = 1 + ChangeWeight * trend.moveChanges;
  const i32 settled = trend.stableIterations - SettledAfterIterations;
  const double settling = settled > 0 ? std::max(SettledFloor, 1 - SavingPerIteration * settled) : 1;
  const double fall = std::clamp(1 + trend.scoreDrop / (2 * FallUnitsForHalf), FallFloor, FallCeiling);
  return std::clamp(instability * settling * fall, ScaleFloor, ScaleCeiling);
}

u64 IterationBudget(u64 checkAfter, u64 target, u64 hardLimit, const IterationTrend& trend) {
  const double weighed = static_cast<double>(target) * TimeScale(trend);
  const u64 budget = weighed >= static_cast<double>(hardLimit) ? hardLimit : static_cast<u64>(weighed);
  return std::clamp(budget, std::min(checkAfter, hardLimit), hardLimit);
}

bool AdaptiveTimeUp(u64 elapsedMs, u64 checkAfter, u64 target, u64 hardLimit, const IterationTrend& trend) {
  if (elapsedMs <= checkAfter) return false;
  const u64 budget = IterationBudget(checkAfter, target, hardLimit, trend);
  return static_cast<double>(elapsedMs) > static_cast<double>(budget) * NextIterationShare;
}

bool ClassicalTimeUp(u64 elapsedMs, u64 checkAfter, u64 target, const IterationTrend& trend) {
  if (elapsedMs <= checkAfter) return false;
  if (trend.scoreDrop <= SteadyScoreSlack) target /= 2;
  const i32 deepIterations = std::max(trend.iterations - StableDepth + 1, 0);
  if (std::min(trend.stableIterations, deepIterations) >= StableIterationsForHalving) target /= 2;
  return elapsedMs > target;
}

bool ClockTimeUp(const SearchLimits& limits, u64 elapsedMs, const IterationTrend& trend) {
  return limits.adaptiveClock
             ? AdaptiveTimeUp(elapsedMs, limits.timeCheckAfter, limits.timeTarget, limits.timeHardLimit, trend)
             : ClassicalTimeUp(elapsedMs, limits.timeCheckAfter, limits.timeTarget, trend);
}

}  // namespace zem
