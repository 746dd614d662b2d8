#include "eval/evaluate.h"

#include <limits>

#include "board/position.h"
#include "eval/stage_terms.h"

namespace zem {

namespace {

// Lazy exit: once the running score lies `margin` outside the window, the bound itself is the
// answer (the later stages rarely move a score that far).
bool LazyExit(i32 v, i32 margin, i32 alpha, i32 beta, i32& result) {
  if (v + margin <= alpha) {
    result = v + margin;
    return true;
  }
  if (v - margin >= beta) {
    result = v - margin;
    return true;
  }
  return false;
}

// A window that no lazy test can cut: scores stay far inside the 32-bit range.
constexpr i32 UncutAlpha = std::numeric_limits<i32>::min() / 2;
constexpr i32 UncutBeta = std::numeric_limits<i32>::max() / 2;

}  // namespace

i32 Evaluate(const Position& position, i32 alpha, i32 beta) {
  const Side s = position.side();
  const Side o = opponentOf(s);
  i32 t[2];
  i32 result;

  i32 v = position.sideScore[s] - position.sideScore[o] + position.tempoBonus;
  if (LazyExit(v, 160, alpha, beta, result)) return result;

  PalaceThreatTerms(position, t);
  v += t[s] - t[o];
  if (LazyExit(v, 80, alpha, beta, result)) return result;

  PinTerms(position, t);
  v += t[s] - t[o];
  if (LazyExit(v, 40, alpha, beta, result)) return result;

  // Half the rook mobility difference, rounded toward minus infinity.
  RookMobilityTerms(position, t);
  v += (t[s] - t[o]) >> 1;
  if (LazyExit(v, 20, alpha, beta, result)) return result;

  KnightMobilityTerms(position, t);
  return v + t[s] - t[o];
}

EvalBreakdown BreakDownEvaluation(const Position& position) {
  EvalBreakdown breakdown{};
  const Side s = position.side();
  breakdown.placement = position.sideScore[s] - position.sideScore[opponentOf(s)] + position.tempoBonus;
  PalaceThreatTerms(position, breakdown.palace);
  PinTerms(position, breakdown.pins);
  RookMobilityTerms(position, breakdown.rookMobility);
  KnightMobilityTerms(position, breakdown.knightMobility);
  breakdown.total = Evaluate(position, UncutAlpha, UncutBeta);
  return breakdown;
}

}  // namespace zem
