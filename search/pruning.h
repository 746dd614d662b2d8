#pragma once

// The levels of "setoption pruning": one row per level, its values grouped by the part of the
// engine they change (the tree's pruning, the table, the threads, the clock). Level 0 (none)
// switches everything off and is the classical full-width search; each further level adds
// selectivity on top of the one below.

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

// What a level cuts from the tree.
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
};

// The histories of a level's search (histories.h), beside the classical history of the move.
struct HistoryParams {
  // Later moves ordered by the signed history of the quiet move and the continuation histories
  // of the moves one and two plies before, instead of the classical history.
  bool continuation;
  // Captures ordered within their rank by the capture history; losing captures among the later
  // moves by it.
  bool capture;
  // A late quiet move is reduced one ply less per reductionDivisor of its history score (and more
  // for a negative one), in place of the classical extra ply for a move that never cut. 0: off.
  i32 reductionDivisor;
  // At a zero-window node up to this depth, a late quiet move whose continuation histories are
  // below -pruningMargin * depth is skipped. 0: off.
  i32 pruningDepth;
  i32 pruningMargin;
};

// The static score corrected by what searches found of it (correction_history.h), by the pawns
// and by the material of the position.
struct CorrectionParams {
  bool pawn;
  bool material;
};

// Whether a level keeps a correction history at all.
constexpr bool KeepsCorrection(const CorrectionParams& correction) { return correction.pawn || correction.material; }

// What a node tries before its moves, and how it reads the table, at a level.
struct NodeParams {
  // Without a stored move, a node at this depth or more is searched a ply shallower instead of
  // first running a shallower search for a move (principal-variation nodes) or as it is. 0: off.
  i32 iirMinDepth;
  // Razoring: a zero-window node up to this depth whose static score stays below alpha by the
  // margin per ply is settled by quiescence when that fails low too. 0: off.
  i32 razorDepth;
  i32 razorMargin;
  // ProbCut: a zero-window node from this depth on is settled when a good capture beats beta by
  // the margin in quiescence and again in a search four plies shallower. 0: off.
  i32 probCutDepth;
  i32 probCutMargin;
  // "Improving": a static score above the side's own two plies before widens reverse futility
  // by a ply, and without it late move pruning keeps half as many moves and reductions are a
  // ply deeper.
  bool improving;
  // Principal-variation nodes take a stored score as their result (off: they search on, and
  // only zero-window nodes cut off by the table).
  bool pvTableCutoffs;
};

// Extensions beyond the classical ones (checks and single replies, at every level).
struct ExtensionParams {
  // Singular extension: from this depth on, a stored move whose lower bound is at most three
  // plies shallower is searched a ply deeper when a search of the other moves at half the depth
  // stays below its score less singularMargin a ply (two plies at a zero-window node when below
  // by doubleMargin more). 0: off.
  i32 singularDepth;
  i32 singularMargin;
  i32 doubleMargin;
  // Multi-cut: when the other moves reach that reduced beta too and it is at least beta, the
  // zero-window node returns it.
  bool multiCut;
};

// The root's window at a level.
struct RootParams {
  // From this depth on, an iteration searches a window of +-aspirationDelta around the last
  // iteration's score, widened (by half again and towards the side that failed) until the score
  // falls inside it. 0: every iteration with the full window.
  i32 aspirationDelta;
  i32 aspirationMinDepth;
};

// The transposition table at a level.
struct TableParams {
  // Each search stamps the entries it writes or reads, and a full bucket gives up an entry of an
  // earlier search first, so that deep results of positions the game has left do not stay.
  bool aging;
  // A node's static evaluation is kept in its entry (in a new entry without bounds when it has
  // none) and taken from there when the node is met again, in place of evaluating it anew.
  bool storedEval;
  // The static score the shallow pruning reads is taken to a stored bound's score beyond it on
  // the bound's side (a lower bound above it, an upper bound below it), whatever the bound's
  // depth; "improving" still compares the static scores themselves.
  bool boundedEval;
};

// The helper threads at a level.
struct ThreadParams {
  // The answer is the move the threads' results vote for (thread_vote.h), not the main thread's.
  bool vote;
};

// The static exchange (board/exchange.h) at a level.
struct ExchangeParams {
  // Captures that do not lose material by exchange come before the killers, the losing ones
  // after the quiet moves.
  bool order;
  // Quiescence searches the captures that do not lose material by exchange, in place of the
  // classical capture-score threshold.
  bool quiescence;
  // At a zero-window node up to this depth, once a move has been searched, a quiet move whose
  // exchange loses more than quietMargin * depth * depth and a capture whose exchange loses more
  // than captureMargin * depth are skipped, unless they give check. 0 switches it off.
  i32 pruningDepth;
  i32 quietMargin;
  i32 captureMargin;
};

// Repeated positions at a level.
struct RepetitionParams {
  // Ruled by the rules of play (rules/repetition_rules.h), as the match referee rules them. Off:
  // the classical test of the engine's own check and chase flags.
  bool rulesOfPlay;
};

// The clock at a level.
struct ClockParams {
  // Budgets from the time left over the moves expected, weighed at each iteration's end by how
  // settled the best move and its score are (time_manager.h). Off: the classical clock.
  bool adaptive;
};

// Everything a level of "setoption pruning" switches, by the part of the engine it changes.
struct LevelParams {
  PruningParams pruning;
  HistoryParams histories;
  CorrectionParams correction;
  NodeParams nodes;
  ExtensionParams extensions;
  RootParams root;
  TableParams table;
  ThreadParams threads;
  ClockParams clock;
  RepetitionParams repetitions;
  ExchangeParams exchange;
};

// The groups as the classical search has them, which the levels below large keep.
constexpr HistoryParams HistoriesOff{
    .continuation = false, .capture = false, .reductionDivisor = 0, .pruningDepth = 0, .pruningMargin = 0};
constexpr CorrectionParams CorrectionOff{.pawn = false, .material = false};
constexpr NodeParams NodesClassical{.iirMinDepth = 0,
                                    .razorDepth = 0,
                                    .razorMargin = 0,
                                    .probCutDepth = 0,
                                    .probCutMargin = 0,
                                    .improving = false,
                                    .pvTableCutoffs = true};
constexpr ExtensionParams ExtensionsClassical{
    .singularDepth = 0, .singularMargin = 0, .doubleMargin = 0, .multiCut = false};
constexpr RootParams FullWindow{.aspirationDelta = 0, .aspirationMinDepth = 0};

// Elements measured at large (the README's pruning levels tell their matches), each one line of
// large's row: the first two are on there, the last two off until a match proves them.
constexpr CorrectionParams PawnAndMaterialCorrection{.pawn = true, .material = true};
constexpr RootParams AspirationWindows{.aspirationDelta = 12, .aspirationMinDepth = 5};
constexpr ExtensionParams SingularExtensions{
    .singularDepth = 6, .singularMargin = 4, .doubleMargin = 15, .multiCut = true};
constexpr ExchangeParams ExchangePruning{
    .order = true, .quiescence = true, .pruningDepth = 4, .quietMargin = 20, .captureMargin = 40};
constexpr TableParams AgingWithStoredEvaluation{.aging = true, .storedEval = true, .boundedEval = false};

// The exchange orders the captures and filters quiescence at every level above none.
constexpr ExchangeParams ExchangeOrderAndQuiescence{
    .order = true, .quiescence = true, .pruningDepth = 0, .quietMargin = 0, .captureMargin = 0};

constexpr LevelParams LevelTable[PruningLevelCount] = {
    // none: the classical search, its table without age, the main thread's answer, the classical
    // repetition test.
    {.pruning = {.lmrMinDepth = 0,
                 .lmrMinMoves = 0,
                 .lmrBase100 = 0,
                 .lmrDivisor100 = 100,
                 .lmrHistory = false,
                 .reverseFutilityDepth = 0,
                 .reverseFutilityMargin = 0,
                 .futilityDepth = 0,
                 .futilityBase = 0,
                 .futilityPerPly = 0,
                 .lateMovePruningDepth = 0,
                 .lateMovePruningBase = 0,
                 .nullDepthDivisor = 0,
                 .counterMoves = false,
                 .historyMalus = false},
     .histories = HistoriesOff,
     .correction = CorrectionOff,
     .nodes = NodesClassical,
     .extensions = ExtensionsClassical,
     .root = FullWindow,
     .table = {.aging = false, .storedEval = false, .boundedEval = false},
     .threads = {.vote = false},
     .clock = {.adaptive = false},
     .repetitions = {.rulesOfPlay = false},
     .exchange = {.order = false, .quiescence = false, .pruningDepth = 0, .quietMargin = 0, .captureMargin = 0}},
    // small: reductions of late quiet moves and reverse futility; the table ages, threads vote,
    // the clock follows the search, repetitions are ruled by the rules of play; captures are
    // ordered and searched in quiescence by their exchange.
    {.pruning = {.lmrMinDepth = 3,
                 .lmrMinMoves = 3,
                 .lmrBase100 = 50,
                 .lmrDivisor100 = 250,
                 .lmrHistory = false,
                 .reverseFutilityDepth = 3,
                 .reverseFutilityMargin = 40,
                 .futilityDepth = 0,
                 .futilityBase = 0,
                 .futilityPerPly = 0,
                 .lateMovePruningDepth = 0,
                 .lateMovePruningBase = 0,
                 .nullDepthDivisor = 0,
                 .counterMoves = false,
                 .historyMalus = false},
     .histories = HistoriesOff,
     .correction = CorrectionOff,
     .nodes = NodesClassical,
     .extensions = ExtensionsClassical,
     .root = FullWindow,
     .table = {.aging = true, .storedEval = false, .boundedEval = false},
     .threads = {.vote = true},
     .clock = {.adaptive = true},
     .repetitions = {.rulesOfPlay = true},
     .exchange = ExchangeOrderAndQuiescence},
    // medium: stronger reductions led by history, futility, late move pruning, a deeper null move.
    {.pruning = {.lmrMinDepth = 3,
                 .lmrMinMoves = 3,
                 .lmrBase100 = 75,
                 .lmrDivisor100 = 225,
                 .lmrHistory = true,
                 .reverseFutilityDepth = 5,
                 .reverseFutilityMargin = 35,
                 .futilityDepth = 3,
                 .futilityBase = 40,
                 .futilityPerPly = 40,
                 .lateMovePruningDepth = 4,
                 .lateMovePruningBase = 3,
                 .nullDepthDivisor = 6,
                 .counterMoves = false,
                 .historyMalus = false},
     .histories = HistoriesOff,
     .correction = CorrectionOff,
     .nodes = NodesClassical,
     .extensions = ExtensionsClassical,
     .root = FullWindow,
     .table = {.aging = true, .storedEval = false, .boundedEval = false},
     .threads = {.vote = true},
     .clock = {.adaptive = true},
     .repetitions = {.rulesOfPlay = true},
     .exchange = ExchangeOrderAndQuiescence},
    // large: medium, counter moves, the history malus, the histories and the node pruning.
    {.pruning = {.lmrMinDepth = 3,
                 .lmrMinMoves = 3,
                 .lmrBase100 = 75,
                 .lmrDivisor100 = 225,
                 .lmrHistory = true,
                 .reverseFutilityDepth = 5,
                 .reverseFutilityMargin = 35,
                 .futilityDepth = 3,
                 .futilityBase = 40,
                 .futilityPerPly = 40,
                 .lateMovePruningDepth = 4,
                 .lateMovePruningBase = 3,
                 .nullDepthDivisor = 6,
                 .counterMoves = true,
                 .historyMalus = true},
     .histories =
         {.continuation = true, .capture = true, .reductionDivisor = 8192, .pruningDepth = 3, .pruningMargin = 3000},
     .correction = PawnAndMaterialCorrection,
     .nodes = {.iirMinDepth = 4,
               .razorDepth = 2,
               .razorMargin = 120,
               .probCutDepth = 5,
               .probCutMargin = 60,
               .improving = true,
               .pvTableCutoffs = false},
     .extensions = ExtensionsClassical,
     .root = AspirationWindows,
     .table = {.aging = true, .storedEval = false, .boundedEval = false},
     .threads = {.vote = true},
     .clock = {.adaptive = true},
     .repetitions = {.rulesOfPlay = true},
     .exchange = ExchangeOrderAndQuiescence},
};

constexpr i32 ClampPruningLevel(i32 level) {
  return level < PruningNone ? PruningNone : level > PruningLarge ? PruningLarge : level;
}
constexpr const LevelParams& LevelParamsFor(i32 level) { return LevelTable[ClampPruningLevel(level)]; }
constexpr const PruningParams& PruningFor(i32 level) { return LevelParamsFor(level).pruning; }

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
    MakeReductions(LevelTable[0].pruning), MakeReductions(LevelTable[1].pruning), MakeReductions(LevelTable[2].pruning),
    MakeReductions(LevelTable[3].pruning)};

// The base reduction of the move-number-th move of a node at the given depth.
constexpr i32 GridReduction(const ReductionGrid& grid, i32 depth, i32 moveNumber) {
  const i32 d = depth < ReductionDepths ? depth : ReductionDepths - 1;
  const i32 m = moveNumber < ReductionMoves ? moveNumber : ReductionMoves - 1;
  return grid[d][m];
}
constexpr i32 LateMoveReduction(i32 level, i32 depth, i32 moveNumber) {
  return GridReduction(ReductionTables[ClampPruningLevel(level)], depth, moveNumber);
}

}  // namespace zem
