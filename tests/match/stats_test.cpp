// Match statistics against values worked out by hand from the textbook formulas:
//   score m = (W + D/2) / N, per-game variance v = (W (1-m)^2 + D (1/2-m)^2 + L m^2) / N,
//   Elo(s) = -400 log10(1/s - 1), 95% margin = (Elo(m + 1.96 sqrt(v/N)) - Elo(m - 1.96 sqrt(v/N))) / 2,
//   LOS = (1 + erf((W - L) / sqrt(2 (W + L)))) / 2,
//   LLR = N (s1 - s0) (2m - s0 - s1) / (2v) with s = 1 / (1 + 10^(-elo/400)),
//   SPRT bounds log(beta / (1 - alpha)) and log((1 - beta) / alpha).
#include <gtest/gtest.h>

#include <cmath>

#include "match/report/stats.h"

namespace zem::match {
namespace {

struct EloCase {
  Trinomial results;
  double elo, margin, los;
};

TEST(MatchStats, EloErrorAndLosOfTrinomialResults) {
  const EloCase cases[] = {
      {{10, 20, 10}, 0.0, 77.3887, 0.5},
      {{60, 100, 40}, 34.8601, 34.1593, 0.977250},
      {{30, 10, 5}, 217.6272, 106.7331, 0.999988},
  };
  for (const EloCase& c : cases) {
    const EloEstimate e = EstimateElo(c.results);
    EXPECT_NEAR(e.elo, c.elo, 1e-3) << c.results.wins;
    EXPECT_NEAR(e.margin, c.margin, 1e-3) << c.results.wins;
    EXPECT_NEAR(LikelihoodOfSuperiority(c.results), c.los, 1e-6) << c.results.wins;
  }
}

TEST(MatchStats, EloAndScoreAreInverse) {
  EXPECT_NEAR(ScoreFromElo(0), 0.5, 1e-12);
  EXPECT_NEAR(ScoreFromElo(400), 10.0 / 11, 1e-12);
  for (const double elo : {-300.0, -35.0, 0.0, 12.5, 250.0}) EXPECT_NEAR(EloFromScore(ScoreFromElo(elo)), elo, 1e-9);
}

TEST(MatchStats, AllWinsHaveNoFiniteElo) {
  const EloEstimate e = EstimateElo(Trinomial{5, 0, 0});
  EXPECT_TRUE(std::isinf(e.elo) && e.elo > 0);
  EXPECT_TRUE(std::isinf(e.margin));
  EXPECT_EQ(EstimateElo(Trinomial{}).elo, 0.0);
}

TEST(MatchStats, SprtLogLikelihoodRatio) {
  EXPECT_NEAR(SprtLlr(Trinomial{120, 160, 100}, {0, 5, 0.05, 0.05}), 0.431219, 1e-5);
  EXPECT_NEAR(SprtLlr(Trinomial{60, 100, 40}, {0, 10, 0.05, 0.05}), 1.005492, 1e-5);
  // Pairs scoring 0, 1/2, 1, 3/2 and 2 points: mean 0.543478 a game, variance 0.0578922 a pair.
  const Pentanomial pairs{{5, 20, 50, 30, 10}};
  EXPECT_NEAR(SprtLlr(pairs, {0, 5, 0.05, 0.05}), 0.570002, 1e-5);
  EXPECT_NEAR(SprtLlr(pairs, {-5, 0, 0.05, 0.05}), 0.672839, 1e-5);
  EXPECT_NEAR(EstimateElo(pairs).elo, 30.2883, 1e-3);
}

// Equal results leave no spread; a handful of them decides nothing, a long run does.
TEST(MatchStats, SprtNeedsMoreThanAFewEqualResults) {
  const SprtBounds bounds{0, 20, 0.05, 0.05};
  EXPECT_EQ(JudgeSprt(Pentanomial{{0, 0, 4, 0, 0}}, bounds), SprtVerdict::Continue);
  EXPECT_EQ(JudgeSprt(Trinomial{0, 8, 0}, bounds), SprtVerdict::Continue);
  EXPECT_EQ(JudgeSprt(Pentanomial{{0, 0, 1, 0, 0}}, bounds), SprtVerdict::Continue);
  // Two or four pairs lost on both colours are a bad start, not yet a verdict; sixteen are.
  EXPECT_EQ(JudgeSprt(Pentanomial{{2, 0, 0, 0, 0}}, bounds), SprtVerdict::Continue);
  EXPECT_EQ(JudgeSprt(Pentanomial{{4, 0, 0, 0, 0}}, bounds), SprtVerdict::Continue);
  EXPECT_EQ(JudgeSprt(Pentanomial{{16, 0, 0, 0, 0}}, bounds), SprtVerdict::AcceptH0);
  EXPECT_EQ(JudgeSprt(Pentanomial{{0, 0, 300, 0, 0}}, bounds), SprtVerdict::AcceptH0);
  EXPECT_EQ(JudgeSprt(Pentanomial{{0, 0, 0, 0, 1}}, bounds), SprtVerdict::Continue);
  EXPECT_EQ(JudgeSprt(Pentanomial{{0, 0, 0, 0, 20}}, bounds), SprtVerdict::AcceptH1);
}

// The ratio of real, drawish matches is the published formula's, with nothing added: alpha and
// beta hold as stated.
TEST(MatchStats, SprtRatioOfRealMatchesIsExact) {
  const SprtBounds bounds{0, 5, 0.05, 0.05};
  EXPECT_NEAR(SprtLlr(Pentanomial{{2, 15, 66, 15, 2}}, bounds), -0.0900334, 1e-6);
  EXPECT_NEAR(SprtLlr(Pentanomial{{1, 20, 60, 30, 4}}, bounds), 0.7005442, 1e-6);
  // All alike: no spread, an infinite ratio, yet no verdict before the sixteenth pair.
  EXPECT_EQ(SprtLlr(Pentanomial{{0, 0, 0, 0, 3}}, bounds), INFINITY);
  EXPECT_EQ(SprtLlr(Pentanomial{{3, 0, 0, 0, 0}}, bounds), -INFINITY);
  EXPECT_EQ(SprtLlr(Pentanomial{}, bounds), 0);
  EXPECT_EQ(JudgeSprt(Pentanomial{{0, 0, 0, 0, 15}}, bounds), SprtVerdict::Continue);
  EXPECT_EQ(JudgeSprt(Pentanomial{{0, 0, 0, 0, 16}}, bounds), SprtVerdict::AcceptH1);
}

TEST(MatchStats, SprtBoundsAndVerdicts) {
  const SprtBounds bounds{0, 5, 0.05, 0.05};
  EXPECT_NEAR(bounds.Lower(), -2.944439, 1e-6);
  EXPECT_NEAR(bounds.Upper(), 2.944439, 1e-6);
  EXPECT_NEAR(SprtBounds({0, 5, 0.05, 0.1}).Lower(), std::log(0.1 / 0.95), 1e-12);
  EXPECT_EQ(JudgeSprt(3.0, bounds), SprtVerdict::AcceptH1);
  EXPECT_EQ(JudgeSprt(-3.0, bounds), SprtVerdict::AcceptH0);
  EXPECT_EQ(JudgeSprt(0.5, bounds), SprtVerdict::Continue);
}

}  // namespace
}  // namespace zem::match
