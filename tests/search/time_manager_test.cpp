// The end-of-iteration rules: how the trend of the iterations follows the best move and score,
// how the adaptive clock weighs the time target and when it ends the search, and the classical
// halving rule on the same trend.
#include "search/time_manager.h"

#include <gtest/gtest.h>

#include <vector>

namespace zem {
namespace {

constexpr Move A = 0x3344;
constexpr Move B = 0x5566;

struct Iteration {
  Move best;
  i32 score;
};

struct TrendCase {
  const char* name;
  std::vector<Iteration> iterations;
  i32 stableIterations;
  double moveChanges;
  i32 scoreDrop;
};

const TrendCase kTrendCases[] = {
    {"first iteration: nothing to compare", {{A, 50}}, 0, 0, 0},
    {"stable move, steady score", {{A, 10}, {A, 10}, {A, 12}, {A, 10}, {A, 10}}, 4, 0, 0},
    {"changed in the last iteration", {{A, 10}, {A, 10}, {B, 10}}, 0, 1, 0},
    {"a change fades by half an iteration", {{A, 10}, {B, 10}, {B, 10}, {B, 10}}, 2, 0.25, 0},
    {"changes add up", {{A, 10}, {B, 10}, {A, 10}}, 0, 1.5, 0},
    {"score drop", {{A, 10}, {A, -20}}, 1, 0, 30},
    {"score rise", {{A, 10}, {A, 25}}, 1, 0, -15},
    {"only the last step counts", {{A, 50}, {A, 0}, {A, 0}}, 2, 0, 0},
    {"a mate found is no drop beyond the largest", {{A, 27990}, {A, -27990}}, 1, 0, 400},
};

TEST(IterationTrend, FollowsTheBestMoveAndTheScore) {
  for (const TrendCase& c : kTrendCases) {
    IterationTrend trend;
    for (const Iteration& i : c.iterations) trend = NextTrend(trend, i.best, i.score);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trend.iterations, static_cast<i32>(c.iterations.size()));
    EXPECT_EQ(trend.bestMove, c.iterations.back().best);
    EXPECT_EQ(trend.lastScore, c.iterations.back().score);
    EXPECT_EQ(trend.stableIterations, c.stableIterations);
    EXPECT_DOUBLE_EQ(trend.moveChanges, c.moveChanges);
    EXPECT_EQ(trend.scoreDrop, c.scoreDrop);
  }
}

IterationTrend Trend(i32 stableIterations, double moveChanges, i32 scoreDrop) {
  IterationTrend trend;
  trend.iterations = 10;
  trend.stableIterations = stableIterations;
  trend.moveChanges = moveChanges;
  trend.scoreDrop = scoreDrop;
  return trend;
}

struct ScaleCase {
  const char* name;
  IterationTrend trend;
  double scale;
};

const ScaleCase kScaleCases[] = {
    {"nothing known: the target", Trend(0, 0, 0), 1.0},
    {"three stable iterations: still the target", Trend(3, 0, 0), 1.0},
    {"four stable iterations save a tenth", Trend(4, 0, 0), 0.9},
    {"eight stable iterations: half", Trend(8, 0, 0), 0.5},
    {"never below half for stability alone", Trend(30, 0, 0), 0.5},
    {"changed move", Trend(0, 1, 0), 1.9},
    {"changed twice in a row", Trend(0, 1.5, 0), 2.35},
    {"score drop of a pawn", Trend(0, 0, 20), 1.5},
    {"large score drop: at most 60% more", Trend(0, 0, 200), 1.6},
    {"score rise saves a quarter at most", Trend(0, 0, -200), 0.75},
    {"stable move, rising score", Trend(8, 0, -40), 0.375},
    {"changed move and falling score", Trend(0, 1, 10), 2.375},
    {"never beyond three times the target", Trend(0, 1.9, 200), 3.0},
};

TEST(TimeScale, WeighsStabilityChangesAndScoreDrops) {
  for (const ScaleCase& c : kScaleCases) EXPECT_NEAR(TimeScale(c.trend), c.scale, 1e-9) << c.name;
}

struct StopCase {
  const char* name;
  u64 checkAfter, target, hardLimit;
  IterationTrend trend;
  u64 lastElapsedToGoOn;  // the iteration's end at which the search still goes on
};

// An iteration ends the search once more than 60% of the weighed target (within the hard limit,
// and not before checkAfter) has passed: the next would not end in time.
const StopCase kStopCases[] = {
    {"stable move: half the target", 125, 1000, 5000, Trend(8, 0, 0), 300},
    {"plain target", 125, 1000, 5000, Trend(0, 0, 0), 600},
    {"changed move", 125, 1000, 5000, Trend(0, 1, 0), 1140},
    {"score drop", 125, 1000, 5000, Trend(0, 0, 20), 900},
    {"weighed beyond the hard limit: the hard limit", 125, 1000, 2000, Trend(0, 1.9, 200), 1200},
    {"not before checkAfter", 400, 1000, 5000, Trend(8, 0, 0), 400},
    {"the tiniest clock", 1, 1, 1, Trend(0, 1, 20), 1},
};

TEST(AdaptiveTimeUp, EndsTheSearchWhenTheNextIterationCannotFit) {
  for (const StopCase& c : kStopCases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(AdaptiveTimeUp(c.lastElapsedToGoOn, c.checkAfter, c.target, c.hardLimit, c.trend));
    EXPECT_TRUE(AdaptiveTimeUp(c.lastElapsedToGoOn + 1, c.checkAfter, c.target, c.hardLimit, c.trend));
  }
}

// Whatever the trend, the budget lies between checkAfter and the hard limit, so that the search
// never plans beyond the clock the go line allowed.
TEST(AdaptiveTimeUp, TheBudgetStaysWithinTheHardLimit) {
  const IterationTrend trends[] = {Trend(0, 0, 0), Trend(30, 0, -400), Trend(0, 1.99, 400), Trend(5, 0.5, 7)};
  struct Budget {
    u64 checkAfter, target, hardLimit;
  };
  const Budget budgets[] = {{1, 1, 1}, {1, 1, 10}, {360, 2884, 14420}, {1200, 9600, 9600}, {1, 100, 101}};
  for (const IterationTrend& trend : trends) {
    for (const Budget& b : budgets) {
      const u64 budget = IterationBudget(b.checkAfter, b.target, b.hardLimit, trend);
      EXPECT_GE(budget, b.checkAfter);
      EXPECT_LE(budget, b.hardLimit);
      EXPECT_TRUE(AdaptiveTimeUp(b.hardLimit + 1, b.checkAfter, b.target, b.hardLimit, trend));
    }
  }
}

// The trend after iterations 1..n: the same move throughout, each score as given, the move
// changing to B from iteration changeAt on (0: never).
IterationTrend TrendOf(i32 iterations, i32 changeAt, i32 lastScoreFall) {
  IterationTrend trend;
  for (i32 i = 1; i <= iterations; ++i) {
    const Move best = changeAt != 0 && i >= changeAt ? B : A;
    trend = NextTrend(trend, best, i == iterations ? 10 - lastScoreFall : 10);
  }
  return trend;
}

struct ClassicalCase {
  const char* name;
  u64 checkAfter;
  IterationTrend trend;
  u64 lastElapsedToGoOn;
};

// Target 1000: halved for a steady score, halved again for a move held three iterations of
// depth 9 or more; never before checkAfter.
const ClassicalCase kClassicalCases[] = {
    {"first iteration: the score is steady", 100, TrendOf(1, 0, 0), 500},
    {"a held move below depth 9 saves nothing more", 100, TrendOf(8, 0, 0), 500},
    {"held at depths 9 and 10 only", 100, TrendOf(10, 0, 0), 500},
    {"held at depths 9, 10 and 11", 100, TrendOf(11, 0, 0), 250},
    {"changed at depth 10", 100, TrendOf(12, 10, 0), 500},
    {"changed at depth 9, held at 10, 11 and 12", 100, TrendOf(12, 9, 0), 250},
    {"a fall of 16 is steady", 100, TrendOf(11, 0, 16), 250},
    {"a fall of 17 is not", 100, TrendOf(11, 0, 17), 500},
    {"a fall and a change: the whole target", 100, TrendOf(12, 12, 17), 1000},
    {"not before checkAfter", 600, TrendOf(11, 0, 0), 600},
};

TEST(ClassicalTimeUp, HalvesTheTargetForASteadyScoreAndAHeldMove) {
  for (const ClassicalCase& c : kClassicalCases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(ClassicalTimeUp(c.lastElapsedToGoOn, c.checkAfter, 1000, c.trend));
    EXPECT_TRUE(ClassicalTimeUp(c.lastElapsedToGoOn + 1, c.checkAfter, 1000, c.trend));
  }
}

// The limits choose the rule.
TEST(ClockTimeUp, TakesTheRuleTheLimitsName) {
  SearchLimits limits;
  limits.timeCheckAfter = 100;
  limits.timeTarget = 1000;
  limits.timeHardLimit = 5000;
  const IterationTrend trend = TrendOf(11, 0, 0);
  for (const bool adaptive : {false, true}) {
    limits.adaptiveClock = adaptive;
    for (const u64 elapsed : {250, 251, 300, 301, 600, 601}) {
      const bool expected =
          adaptive ? AdaptiveTimeUp(elapsed, 100, 1000, 5000, trend) : ClassicalTimeUp(elapsed, 100, 1000, trend);
      EXPECT_EQ(ClockTimeUp(limits, elapsed, trend), expected) << adaptive << " " << elapsed;
    }
  }
  limits.adaptiveClock = false;
  EXPECT_TRUE(ClockTimeUp(limits, 251, trend));
  limits.adaptiveClock = true;
  EXPECT_FALSE(ClockTimeUp(limits, 251, trend));
}

}  // namespace
}  // namespace zem
