#pragma once

// The pruning levels of "setoption pruning": one row of parameters per level, read by the
// searches. Level 0 (none) switches every technique off and is the classical full-width search;
// each further level adds selectivity on top of the one below.

#include <array>

#include "support/int_types.h"
#include "support/level_names.h"

namespace zem {

enum PruningLevel : i32 {
  PruningNone = 0,
  PruningSmall = 1,
  PruningMedium = 2,
  PruningLarge = 3,
};
constexpr i32 PruningLevelCount = 4;

struct PruningParams {
  // Late move reductions: quiet moves after the first lmrMinMoves of a node at depth lmrMinDepth
  // or more are first searched lmrBase100 / 100 + ln(depth) ln(move number) / (lmrDivisor100 / 100)
  // plies shallower, and again at full depth when they beat alpha. 0 switches them off.
  i32 lmrMinDepth;
  i32 lmrMinMoves;
  i32 lmrBase100;
  i32 lmrDivisor100;
  // One ply more for a move that never cut a node off, one less for a killer.
  bool lmrHistory;
  // Reverse futility (static null move): a zero-window node up to this depth whose static score
  // beats beta by the margin per ply returns it. 0 switches it off.
  i32 reverseFutilityDepth;
  i32 reverseFutilityMargin;
  // Futility: at a zero-window node up to this depth, quiet moves are skipped when the static
  // score plus base + perPly * depth cannot reach alpha. 0 switches it off.
  i32 futilityDepth;
  i32 futilityBase;
  i32 futilityPerPly;
  // Late move pruning: at a zero-window node up to this depth, quiet moves after the first
  // lmpBase + depth * depth are skipped. 0 switches it off.
  i32 lateMovePruningDepth;
  i32 lateMovePruningBase;
  // The null move searches depth / nullDepthDivisor plies shallower still. 0 keeps it fixed.
  i32 nullDepthDivisor;
  // The quiet move that last refuted a move is tried after the killers wherever that move is
  // played again, and reduced like a killer.
  bool counterMoves;
  // A quiet move that refutes a node takes back from the history what the quiet moves tried
  // before it had earned, so that moves that keep failing sink in the order.
  bool historyMalus;
  // The table ages: each search stamps the entries it writes or reads, and a full bucket gives
  // up an entry of an earlier search before any of this one, so that deep results of positions
  // the game has left do not stay for good.
  bool tableAging;
  // With several threads the answer is the move the threads' results vote for (thread_vote.h)
  // rather than the main thread's own.
  bool threadVote;
  // The clock follows the search: a clock "go" gets budgets from the time left over the moves
  // expected, and each iteration's end weighs them by how settled the best move and its score
  // are (time_management.h). Off: the classical clock arithmetic and end-of-iteration rule.
  bool adaptiveClock;
};

constexpr PruningParams PruningTable[PruningLevelCount] = {
    // none: the classical search, its table without age, the main thread's answer.
    {0, 0, 0, 100, false, 0, 0, 0, 0, 0, 0, 0, 0, false, false, false, false, false},
    // small: reductions of late quiet moves and reverse futility; the table ages, threads vote,
    // the clock follows the search.
    {3, 3, 50, 250, false, 3, 40, 0, 0, 0, 0, 0, 0, false, false, true, true, true},
    // medium: stronger reductions led by history, futility, late move pruning, a deeper null move.
    {3, 3, 75, 225, true, 5, 35, 3, 40, 40, 4, 3, 6, false, false, true, true, true},
    // large: medium, counter moves and the history malus.
    {3, 3, 75, 225, true, 5, 35, 3, 40, 40, 4, 3, 6, true, true, true, true, true},
};

constexpr i32 ClampPruningLevel(i32 level) {
  return level < PruningNone ? PruningNone : level > PruningLarge ? PruningLarge : level;
}
constexpr const PruningParams& PruningFor(i32 level) { return PruningTable[ClampPruningLevel(level)]; }

// The level the engine starts with.
constexpr i32 DefaultPruningLevel = PruningLarge;

// The levels' names: the graded options' names.
static_assert(PruningLevelCount == GradedLevelCount);
constexpr const char16_t* const* PruningLevelNames = GradedLevelNames;
constexpr const char16_t* PruningLevelName(i32 level) { return PruningLevelNames[ClampPruningLevel(level)]; }

// ---- Late move reduction table ----

constexpr i32 ReductionDepths = 64;
constexpr i32 ReductionMoves = 64;

// Natural logarithm for the table below, exact enough for a whole-ply result.
constexpr double ConstexprLn(double x) {
  // ln x = 2 atanh((x - 1) / (x + 1)), a series that converges for every x > 0.
  const double y = (x - 1) / (x + 1);
  const double y2 = y * y;
  double term = y;
  double sum = 0;
  for (int k = 1; k < 200; k += 2) {
    sum += term / k;
    term *= y2;
  }
  return 2 * sum;
}

constexpr std::array<double, ReductionDepths> LnTable = [] {
  std::array<double, ReductionDepths> t{};
  for (int i = 1; i < ReductionDepths; ++i) t[i] = ConstexprLn(i);
  return t;
}();

using ReductionGrid = std::array<std::array<u8, ReductionMoves>, ReductionDepths>;

constexpr ReductionGrid MakeReductions(const PruningParams& p) {
  ReductionGrid grid{};
  if (p.lmrMinDepth == 0) return grid;
  for (int d = 1; d < ReductionDepths; ++d) {
    for (int m = 1; m < ReductionMoves; ++m) {
      const double r = p.lmrBase100 / 100.0 + LnTable[d] * LnTable[m] * 100.0 / p.lmrDivisor100;
      grid[d][m] = static_cast<u8>(r < 0 ? 0 : r);
    }
  }
  return grid;
}

constexpr std::array<ReductionGrid, PruningLevelCount> ReductionTables = {
    MakeReductions(PruningTable[0]), MakeReductions(PruningTable[1]),
    MakeReductions(PruningTable[2]), MakeReductions(PruningTable[3])};

// The base reduction of the move-number-th move of a node at the given depth.
constexpr i32 LateMoveReduction(i32 level, i32 depth, i32 moveNumber) {
  const ReductionGrid& grid = ReductionTables[ClampPruningLevel(level)];
  const i32 d = depth < ReductionDepths ? depth : ReductionDepths - 1;
  const i32 m = moveNumber < ReductionMoves ? moveNumber : ReductionMoves - 1;
  return grid[d][m];
}

}  // namespace zem
