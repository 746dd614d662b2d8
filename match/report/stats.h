#pragma once

// Match statistics as pure functions: Elo from a score, its 95% error, the likelihood of
// superiority, and the sequential probability ratio test, from trinomial (win, draw, loss) or
// pentanomial (score of an opening pair, 0 to 2 points in half points) counts.

#include <array>

#include "support/int_types.h"

namespace zem::match {

struct Trinomial {
  i32 wins = 0, draws = 0, losses = 0;
  i32 Games() const { return wins + draws + losses; }
};

// counts[k]: pairs that scored k half points (0 lost both .. 4 won both).
struct Pentanomial {
  std::array<i32, 5> counts{};
  i32 Pairs() const { return counts[0] + counts[1] + counts[2] + counts[3] + counts[4]; }
};

// Logistic Elo of a score fraction (0 < s < 1) and back.
double EloFromScore(double score);
double ScoreFromElo(double elo);

struct EloEstimate {
  double score = 0.5;  // mean score fraction
  double elo = 0;
  double margin = 0;  // half-width of the 95% interval, in Elo
};

EloEstimate EstimateElo(const Trinomial& results);
EloEstimate EstimateElo(const Pentanomial& results);

// Likelihood of superiority from wins and losses (draws carry no information on who is better).
double LikelihoodOfSuperiority(const Trinomial& results);

struct SprtBounds {
  double elo0 = 0, elo1 = 5, alpha = 0.05, beta = 0.05;
  double Lower() const;  // log(beta / (1 - alpha)): H0 accepted at or below
  double Upper() const;  // log((1 - beta) / alpha): H1 accepted at or above
};

// The log-likelihood ratio of H1 (elo1) against H0 (elo0) in the normal approximation of the
// generalised SPRT: N (s1 - s0) (2 m - s0 - s1) / (2 v), where m and v are the sample mean and
// variance of one game's (or one pair's) score and s0, s1 the scores the hypotheses expect. As
// published, with nothing added: with every result alike (v = 0) it is infinite, of the sign
// of 2 m - s0 - s1 (0 when that is 0).
double SprtLlr(const Trinomial& results, const SprtBounds& bounds);
double SprtLlr(const Pentanomial& results, const SprtBounds& bounds);

enum class SprtVerdict { Continue, AcceptH0, AcceptH1 };
// The verdict on a ratio alone: its bounds.
SprtVerdict JudgeSprt(double llr, const SprtBounds& bounds);

// A handful of results says little about their spread, and the ratio divides by it: four drawn
// pairs, or two lost ones, would end the test. So no verdict is taken before this many opening
// pairs (twice as many games for trinomial counts); the ratio itself stays exact.
constexpr i32 SprtMinimumPairs = 16;
SprtVerdict JudgeSprt(const Pentanomial& results, const SprtBounds& bounds);
SprtVerdict JudgeSprt(const Trinomial& results, const SprtBounds& bounds);

}  // namespace zem::match
