/*
 * Computes Elo estimates and sequential test verdicts from counts of results. Trinomial and
 * pentanomial counts are first reduced to the same Moments, so Estimate and Llr serve both.
 * JudgeSprt then holds the ratio against the bounds, once there are enough results.
 */
#include "match/report/stats.h"

#include <algorithm>
#include <cmath>

namespace zem::match {

namespace {

// The two-sided 95% quantile of the normal distribution.
constexpr double Quantile95 = 1.959963984540054;

// A sample is one game for trinomial counts and one pair for pentanomial ones; the mean is a
// fraction from 0 to 1 in both.
struct Moments {
  double n = 0;     // samples
  double mean = 0;  // score fraction per sample
  double variance = 0;
};

// Samples scoring values[k] with the given counts.
template <std::size_t K>
Moments MomentsOf(const std::array<double, K>& values, const std::array<i32, K>& counts) {
  Moments m;
  for (std::size_t k = 0; k < K; ++k) m.n += counts[k];
  // Without samples the divisions below would give NaN, so callers test n first.
  if (m.n == 0) return m;
  for (std::size_t k = 0; k < K; ++k) m.mean += values[k] * counts[k] / m.n;
  for (std::size_t k = 0; k < K; ++k) m.variance += counts[k] * (values[k] - m.mean) * (values[k] - m.mean) / m.n;
  return m;
}

Moments TrinomialMoments(const Trinomial& r) { return MomentsOf<3>({1.0, 0.5, 0.0}, {r.wins, r.draws, r.losses}); }

Moments PentanomialMoments(const Pentanomial& r) { return MomentsOf<5>({0.0, 0.25, 0.5, 0.75, 1.0}, r.counts); }

EloEstimate Estimate(const Moments& m) {
  EloEstimate e;
  if (m.n == 0) return e;
  e.score = m.mean;
  // + 0.0 turns the -0 of an even score into 0.
  e.elo = EloFromScore(m.mean) + 0.0;
  const double spread = Quantile95 * std::sqrt(m.variance / m.n);
  // The Elo curve is not straight, so both ends are converted and their distance halved. With 3
  // wins and 1 loss the mean is 0.75 and the spread about 0.42; the upper end passes 1 and the
  // margin is infinite.
  e.margin = std::isfinite(e.elo) ? (EloFromScore(m.mean + spread) - EloFromScore(m.mean - spread)) / 2 : INFINITY;
  return e;
}

double Llr(const Moments& m, const SprtBounds& b) {
  if (m.n == 0) return 0;
  const double s0 = ScoreFromElo(b.elo0);
  const double s1 = ScoreFromElo(b.elo1);
  const double numerator = m.n * (s1 - s0) * (2 * m.mean - s0 - s1);
  // Sixteen drawn pairs under bounds 0 and 5 have mean 0.5 and no variance; the numerator is
  // negative, so the ratio is minus infinity and H0 is accepted.
  if (m.variance <= 0) return numerator > 0 ? INFINITY : numerator < 0 ? -INFINITY : 0;
  return numerator / (2 * m.variance);
}

}  // namespace

double EloFromScore(double score) {
  if (score <= 0) return -INFINITY;
  if (score >= 1) return INFINITY;
  // A score of 0.75 gives -400 * log10(1/3), about 191 Elo.
  return -400 * std::log10(1 / score - 1);
}

double ScoreFromElo(double elo) { return 1 / (1 + std::pow(10.0, -elo / 400)); }

EloEstimate EstimateElo(const Trinomial& results) { return Estimate(TrinomialMoments(results)); }
EloEstimate EstimateElo(const Pentanomial& results) { return Estimate(PentanomialMoments(results)); }

double LikelihoodOfSuperiority(const Trinomial& r) {
  if (r.wins + r.losses == 0) return 0.5;
  // Normal approximation: 10 wins and 5 losses give erf(5 / sqrt(30)), hence about 0.90.
  return 0.5 * (1 + std::erf((r.wins - r.losses) / std::sqrt(2.0 * (r.wins + r.losses))));
}

// With alpha and beta both 0.05 the bounds are about -2.94 and 2.94.
double SprtBounds::Lower() const { return std::log(beta / (1 - alpha)); }
double SprtBounds::Upper() const { return std::log((1 - beta) / alpha); }

double SprtLlr(const Trinomial& results, const SprtBounds& bounds) { return Llr(TrinomialMoments(results), bounds); }

double SprtLlr(const Pentanomial& results, const SprtBounds& bounds) {
  return Llr(PentanomialMoments(results), bounds);
}

SprtVerdict JudgeSprt(double llr, const SprtBounds& bounds) {
  if (llr >= bounds.Upper()) return SprtVerdict::AcceptH1;
  if (llr <= bounds.Lower()) return SprtVerdict::AcceptH0;
  return SprtVerdict::Continue;
}

SprtVerdict JudgeSprt(const Pentanomial& results, const SprtBounds& bounds) {
  if (results.Pairs() < SprtMinimumPairs) return SprtVerdict::Continue;
  return JudgeSprt(SprtLlr(results, bounds), bounds);
}

SprtVerdict JudgeSprt(const Trinomial& results, const SprtBounds& bounds) {
  if (results.Games() < 2 * SprtMinimumPairs) return SprtVerdict::Continue;
  return JudgeSprt(SprtLlr(results, bounds), bounds);
}

}  // namespace zem::match
