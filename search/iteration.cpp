// One iteration of iterative deepening, in an aspiration window when the pruning level has one.
#include <algorithm>

#include "search/engine.h"
#include "search/pruning.h"
#include "search/uci_report.h"

namespace zem {

namespace {

// The iteration score that means the side to move mates at once; nothing can beat it.
constexpr i32 MateInOneScore = BestReachableAt(0);
// Iterations from this depth on are searched in an aspiration window when the level has one.
constexpr i32 AspirationDepth = 4;
// A window grown past this is given up for the full one.
constexpr i32 AspirationGiveUp = 400;

}  // namespace

// A fail widens the window on its side, twice as far each time.
i32 SearchIteration(Engine& engine, i32 depth, i32 previousScore, i32 randomMargin, i32& count) {
  i32 delta = PruningFor(engine.settings.pruningLevel).aspirationWindow;
  i32 alpha = -Infinity;
  i32 beta = Infinity;
  if (delta > 0 && depth >= AspirationDepth && previousScore > -MateZone && previousScore < MateZone) {
    alpha = previousScore - delta;
    beta = previousScore + delta;
  }
  // A failed search is no evidence of a stable best move.
  const i32 stable = engine.stableIterations;
  for (;;) {
    engine.stableIterations = stable;
    const i32 score = SearchRootLines(engine, true, depth, alpha, beta, randomMargin, count);
    if (engine.stopRequested || score >= MateInOneScore) return score;
    delta *= 2;
    if (score <= alpha) {
      alpha = delta > AspirationGiveUp ? -Infinity : std::max(score - delta, -Infinity);
    } else if (score >= beta) {
      beta = delta > AspirationGiveUp ? Infinity : std::min(score + delta, Infinity);
    } else {
      return score;
    }
  }
}

}  // namespace zem
