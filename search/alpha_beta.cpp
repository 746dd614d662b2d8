#include <algorithm>

#include "board/exchange.h"
#include "search/thread_search.h"
#include "search/node_prologue.h"
#include "search/static_score.h"
#include "search/pruning.h"
#include "search/singular.h"

namespace zem {

namespace {

// Beyond this ply the main searches hand over to quiescence whatever the iteration asked for,
// so that their per-ply tables (and the principal-variation row below) are never overrun.
i32 MainPlyLimit(const ThreadSearch& thread) { return std::min(thread.plyLimit, MaxDepth); }

// The poll is due once the node count has passed nextPollAt, not only at an exact multiple of
// pollMask + 1: a node settled early (by the table, say) may step over that multiple.
bool PollDue(const ThreadSearch& thread) { return thread.mainNodes >= thread.nextPollAt; }

// A side with little material left is prone to zugzwang, where passing would be a lie.
constexpr i32 NullMoveMaterial = 200;
constexpr i32 NullMoveWithoutVerification = 400;

struct NodeMoves {
  bool inCheck;
  i32 legalEvasions;  // in check only
};

// The move that led to this node, 0 after a null move.
Move PreviousMove(const Position& position) { return position.lastEntry().move; }

bool KeepsHistories(const HistoryParams& histories) { return histories.continuation || histories.capture; }

NodeMoves SetUpNodePicker(ThreadSearch& thread, const LevelParams& level, i32 ply, Move hashMove) {
  Position& position = thread.position;
  MovePicker& picker = thread.pickers[ply];
  const Move counter = level.pruning.counterMoves ? thread.counterMoves[PreviousMove(position)] : NoMove;
  InitPicker(picker, thread.moveLists[ply], thread.historyTable, hashMove, thread.killers[ply], counter,
             level.exchange.order);
  if (KeepsHistories(level.histories)) {
    HistoryContext& context = thread.historyContexts[ply];
    context = MakeHistoryContext(*thread.histories, position);
    UseHistories(picker, &context, level.histories.continuation, level.histories.capture);
  }
  NodeMoves node{position.inCheck(), 0};
  if (node.inCheck) node.legalEvasions = SetUpEvasions(picker, position);
  return node;
}

// In check every move handed out is already known to be legal.
bool PlayPicked(Position& position, const NodeMoves& node, Move move) {
  return node.inCheck ? position.makeMoveUnchecked(move) : position.makeMove(move);
}

// The depth a move is searched to: checks and single replies are not reduced, and at a known
// opening position the last ply is searched in full rather than left to quiescence.
i32 ChildDepth(const Position& position, const NodeMoves& node, i32 depth, bool presetHit, Move move, Move& bestMove) {
  if (position.inCheck()) return depth;
  if (node.inCheck && node.legalEvasions == 1) {
    bestMove = move;
    return depth;
  }
  if (depth == 1 && presetHit) return 1;
  return depth - 1;
}

// Moves a node has searched, for the history malus (filled only at the levels with it).
struct TriedMoves {
  static constexpr i32 Capacity = 64;
  Move moves[Capacity];
  i32 count = 0;
  void Add(Move move) {
    if (count < Capacity) moves[count++] = move;
  }
};

// The quiet moves and the captures a node has searched.
struct TriedAtNode {
  TriedMoves quiets;
  TriedMoves captures;
  // Called with the move made: keeps it when a history of the level learns from it.
  void Add(const LevelParams& level, const Position& position, Move move) {
    if (position.lastEntry().captured == 0) {
      if (level.pruning.historyMalus || level.histories.continuation) quiets.Add(move);
    } else if (level.histories.capture) {
      captures.Add(move);
    }
  }
};

// The histories, killers and counter move learn from the node's best move; the classical malus
// takes from the quiet moves tried before it only when it refuted the node.
void LearnFromBestMove(ThreadSearch& thread, const LevelParams& level, i32 ply, Move move, i32 depth,
                       const TriedAtNode& tried, bool refuted) {
  const MovePicker& picker = thread.pickers[ply];
  const Position& position = thread.position;
  const HistoryParams& histories = level.histories;
  if (KeepsHistories(histories)) {
    UpdateHistoriesAtBest(thread.historyContexts[ply], position, move, depth, tried.quiets.moves, tried.quiets.count,
                          tried.captures.moves, tried.captures.count, histories.continuation, histories.capture);
  }
  const PruningParams& prune = level.pruning;
  if (!ShouldUpdateHistory(picker.phase, position, move)) return;
  UpdateHistoryAndKillers(thread.historyTable, thread.killers[ply], move, depth);
  if (position.board[toSquare(move)] != 0) return;
  const Move previous = PreviousMove(position);
  if (prune.counterMoves && previous != NoMove) thread.counterMoves[previous] = move;
  if (prune.historyMalus && refuted) {
    PenalizeHistory(thread.historyTable, tried.quiets.moves, tried.quiets.count, move, depth);
  }
}

// What the selective techniques need to know about a move once it is made.
struct MoveKind {
  bool quiet;   // neither a capture nor a check
  bool killer;  // served by a killer or the counter-move stage
};

MoveKind KindOf(const Position& position, const MovePicker& picker) {
  const bool quiet = position.lastEntry().captured == 0 && !position.inCheck();
  const bool killer = picker.phase == PickerPhase::Killer1 || picker.phase == PickerPhase::Killer2 ||
                      picker.phase == PickerPhase::Counter;
  return {quiet, killer};
}

// How many plies shallower a late quiet move is searched first. Only moves searched to the
// normal depth qualify, so that checks, single replies and in-check nodes are never reduced.
i32 Reduction(const ThreadSearch& thread, const LevelParams& level, const NodeMoves& node, const MoveKind& kind,
              const MovePicker& picker, i32 depth, i32 childDepth, i32 moveNumber, Move move, i32 historyScore,
              bool pvNode, bool worsening = false) {
  const PruningParams& prune = level.pruning;
  if (prune.lmrMinDepth == 0 || depth < prune.lmrMinDepth || moveNumber <= prune.lmrMinMoves) return 0;
  if (node.inCheck || !kind.quiet || childDepth != depth - 1 || move == picker.hashMove) return 0;
  if (kind.killer && !prune.lmrHistory) return 0;
  i32 r = ActiveReduction(thread.shared.settings, depth, moveNumber);
  if (prune.lmrHistory) {
    if (kind.killer) {
      --r;
    } else if (level.histories.reductionDivisor != 0) {
      r -= historyScore / level.histories.reductionDivisor;
    } else if (thread.historyTable[move] == 0) {
      ++r;
    }
  }
  if (pvNode) --r;
  if (worsening) ++r;
  return std::clamp(r, 0, childDepth - 1);
}

// A node's static score: the evaluation as the table keeps it (evaluation), as a search score
// (raw) and what the pruning decisions read (score, raw corrected at the levels with correction
// history); NoScore where it is not taken.
struct NodeStatic {
  i32 evaluation = NoScore;
  i32 raw = NoScore;
  i32 score = NoScore;
  CorrectionSlots slots;
};

// The evaluation a node's entry is to keep: none at the levels that do not store it.
i32 EvaluationToStore(const LevelParams& level, const NodeStatic& node) {
  return level.table.storedEval ? node.evaluation : NoScore;
}

// storedEval: what the node's entry holds (NoScore: nothing), taken at the levels that store it.
NodeStatic TakeStatic(ThreadSearch& thread, const LevelParams& level, i32 storedEval) {
  NodeStatic node;
  if (level.table.storedEval && storedEval != NoScore) {
    node.evaluation = storedEval;
  } else {
    node.evaluation = KnowledgeEvaluation(thread, -Infinity, Infinity);
    if (level.table.storedEval) thread.shared.hashTable.StoreStaticEval(thread.position, node.evaluation);
  }
  node.raw = AsStaticScore(node.evaluation, static_cast<i32>(thread.position.searchPly));
  node.score = node.raw;
  if (KeepsCorrection(level.correction)) {
    node.slots = CorrectionSlotsOf(thread.histories->correction, thread.position, level.correction.pawn,
                                   level.correction.material);
    node.score = CorrectedScore(node.raw, node.slots);
  }
  return node;
}

// The static score that the shallow pruning decisions lean on: only at the depths that use it,
// NoScore otherwise and in check.
NodeStatic NodeStaticScore(ThreadSearch& thread, const LevelParams& level, bool inCheck, i32 depth, i32 storedEval) {
  const PruningParams& prune = level.pruning;
  const i32 deepest =
      std::max({prune.reverseFutilityDepth, prune.futilityDepth, prune.lateMovePruningDepth, level.nodes.razorDepth});
  // "Improving" compares with two plies before, so every node takes it.
  if ((depth > deepest && !level.nodes.improving) || inCheck) return {};
  return TakeStatic(thread, level, storedEval);
}

// Whether the side to move stands better by the static score than two plies before; true where
// either score is missing (in check), so that such nodes are not pruned harder for it.
bool IsImproving(const ThreadSearch& thread, i32 ply) {
  const i32 now = thread.staticScores[ply];
  if (now == NoScore || ply < 2) return true;
  const i32 before = thread.staticScores[ply - 2];
  return before == NoScore || now > before;
}

// ProbCut: a good capture that beats beta by the margin in quiescence and again in a search four
// plies shallower settles the node. The node's move list serves as scratch before its picker.
i32 ProbCut(ThreadSearch& thread, const NodeParams& nodes, i32 ply, i32 depth, i32 beta, i32 evaluation) {
  Position& position = thread.position;
  const i32 probBeta = beta + nodes.probCutMargin;
  MoveEntry* list = thread.moveLists[ply];
  const i32 count = generateCaptures(position, list);
  SortMoves(list, 0, count);
  for (i32 i = 0; i < count && list[i].orderScore >= GoodCaptureScore; ++i) {
    const Move move = list[i].move;
    if (!position.makeMove(move)) continue;
    i32 s = -SearchQuiescence(thread, -probBeta, 1 - probBeta);
    if (s >= probBeta) s = -SearchZeroWindow(thread, depth - 4, 1 - probBeta, true);
    position.unmakeMove();
    if (thread.stopRequested) return NoScore;
    if (s >= probBeta) {
      thread.shared.hashTable.StoreHash(position, BoundLower, s, depth - 3, move, evaluation);
      return s;
    }
  }
  return NoScore;
}

// The correction history learns from a node's result how far its evaluation was off.
void LearnFromResult(const LevelParams& level, const NodeStatic& node, const Position& position, i32 best, i32 bound,
                     Move bestMove, i32 depth) {
  if (!KeepsCorrection(level.correction) || node.raw == NoScore) return;
  const bool capture = bestMove != NoMove && position.board[toSquare(bestMove)] != 0;
  LearnFromSearch(node.slots, node.raw, best, bound, capture, depth);
}

// The static score the shallow pruning of a zero-window node reads (TableParams::boundedEval).
i32 BoundedScore(const LevelParams& level, i32 staticScore, const ProbeResult& probe) {
  if (!level.table.boundedEval || staticScore == NoScore) return staticScore;
  if (probe.lowerBound != NoScore && probe.lowerBound > staticScore) return probe.lowerBound;
  if (probe.upperBound != NoScore && probe.upperBound < staticScore) return probe.upperBound;
  return staticScore;
}

// The histories' verdicts on a quiet move about to be made at the node (0 without them): the
// whole score and the continuation histories' part.
struct QuietVerdict {
  i32 whole = 0;
  i32 continuation = 0;
};

QuietVerdict VerdictOn(const ThreadSearch& thread, const LevelParams& level, i32 ply, Move move) {
  if (!level.histories.continuation || thread.position.board[toSquare(move)] != 0) return {};
  const HistoryContext& context = thread.historyContexts[ply];
  const i32 continuation = ContinuationScore(context, thread.position, move);
  return {context.tables->quiet[context.side][move] + continuation, continuation};
}

// Late move pruning, history pruning and futility pruning of a late quiet move at a shallow zero-window node.
bool SkipsQuietMove(const LevelParams& level, i32 depth, i32 lateQuietMoves, i32 staticScore, i32 alpha,
                    i32 continuationScore, bool worsening) {
  const PruningParams& prune = level.pruning;
  if (depth <= prune.lateMovePruningDepth) {
    const i32 limit = prune.lateMovePruningBase + depth * depth;
    if (lateQuietMoves > (worsening ? limit / 2 : limit)) return true;
  }
  const HistoryParams& histories = level.histories;
  if (depth <= histories.pruningDepth && continuationScore < -histories.pruningMargin * depth) return true;
  return depth <= prune.futilityDepth && staticScore != NoScore &&
         staticScore + prune.futilityBase + prune.futilityPerPly * depth <= alpha;
}

// The singular extension applies to the stored move searched to the normal depth only.
i32 WithSingular(i32 childDepth, i32 depth, Move move, Move hashMove, const SingularResult& singular) {
  return move == hashMove && childDepth == depth - 1 ? childDepth + singular.extension : childDepth;
}

// Exchange pruning: the move, not yet made, loses more material by exchange than the depth
// allows at a shallow zero-window node.
bool LosesTooMuch(Position& position, const ExchangeParams& exchange, i32 depth, Move move) {
  if (depth > exchange.pruningDepth) return false;
  const bool capture = position.board[toSquare(move)] != 0;
  const i32 allowed = capture ? exchange.captureMargin * depth : exchange.quietMargin * depth * depth;
  return !staticExchangeAtLeast(position, move, -allowed);
}

}  // namespace

// The stored move's lower bound, less a margin, against a search of the other moves at half the
// depth. Before the node's picker is set up: the test searches this same ply.
SingularResult TestSingular(ThreadSearch& thread, const LevelParams& level, i32 ply, i32 depth, i32 beta, Move hashMove,
                            bool pvNode) {
  const ExtensionParams& params = level.extensions;
  if (params.singularDepth == 0 || depth < params.singularDepth || hashMove == NoMove) return {};
  if (thread.excludedMoves[ply] != NoMove || ply >= 2 * thread.iterationDepth) return {};
  const std::optional<HashTable::StoredLower> bound = thread.shared.hashTable.FindLowerBound(thread.position);
  if (!bound || bound->move != hashMove || bound->depth < depth - 3) return {};
  if (!thread.position.isValidMove(hashMove)) return {};
  const i32 singularBeta = bound->score - params.singularMargin * depth;
  thread.excludedMoves[ply] = hashMove;
  const i32 others = SearchZeroWindow(thread, (depth - 1) / 2, singularBeta, false);
  thread.excludedMoves[ply] = NoMove;
  if (thread.stopRequested) return {};
  const SingularNode node{beta, bound->score, pvNode, thread.doubleExtensions};
  switch (JudgeSingular(others, singularBeta, node, params)) {
    case SingularOutcome::DoubleExtend:
      ++thread.singularExtensions;
      return {2, NoScore};
    case SingularOutcome::Extend:
      ++thread.singularExtensions;
      return {1, NoScore};
    case SingularOutcome::MultiCut:
      ++thread.multiCuts;
      return {0, singularBeta};
    case SingularOutcome::Reduce:
      return {-1, NoScore};
    case SingularOutcome::None:
      break;
  }
  return {};
}

void ExtendPv(ThreadSearch& thread, i32 ply, Move move) {
  Move* row = thread.pvLine[ply];
  const Move* child = thread.pvLine[ply + 1];
  const i32 length = thread.pvLength[ply + 1];
  row[0] = move;
  for (i32 i = 0; i < length; ++i) row[i + 1] = child[i];
  // The row may hold a longer line from an earlier move; the closing 0 keeps its tail from
  // being read as part of this one.
  row[length + 1] = NoMove;
  thread.pvLength[ply] = static_cast<u16>(length + 1);
}

i32 SearchPV(ThreadSearch& thread, i32 depth, i32 alpha, i32 beta) {
  Position& position = thread.position;
  const i32 ply = static_cast<i32>(position.searchPly);
  thread.pvLine[ply][0] = NoMove;
  thread.pvLength[ply] = 0;
  if (depth <= 0 || ply >= MainPlyLimit(thread)) return SearchQuiescence(thread, alpha, beta);

  ++thread.mainNodes;
  const LevelParams& level = ActiveLevel(thread.shared.settings);
  const i32 settled = NodePrologue(position, alpha, beta, level.repetitions.rulesOfPlay);
  if (settled != NoScore) return settled;

  ProbeResult probe;
  const i32 stored = thread.shared.hashTable.ProbeHash(position, alpha, beta, depth, false, probe);
  if (stored != NoScore && level.nodes.pvTableCutoffs) return stored;
  Move hashMove = probe.move;

  if (PollDue(thread) && PollInput(thread)) return NoScore;

  // Without a stored move, a shallower search finds one to try first, or (reduction) the node
  // is searched a ply shallower.
  if (level.nodes.iirMinDepth != 0) {
    if (depth >= level.nodes.iirMinDepth && hashMove == NoMove) --depth;
  } else if (depth > 2 && hashMove == NoMove) {
    const i32 s = SearchPV(thread, depth / 2, alpha, beta);
    if (thread.stopRequested) return NoScore;
    if (s <= alpha) {
      SearchPV(thread, depth / 2, -Infinity, beta);
      if (thread.stopRequested) return NoScore;
    }
    hashMove = thread.pvLine[ply][0];
  }

  // Principal-variation nodes prune nothing by it, but their exact results teach the correction.
  const NodeStatic nodeStatic = (KeepsCorrection(level.correction) || level.nodes.improving) && !position.inCheck()
                                    ? TakeStatic(thread, level, probe.staticEval)
                                    : NodeStatic{};
  thread.staticScores[ply] = nodeStatic.score;
  const SingularResult singular = TestSingular(thread, level, ply, depth, beta, hashMove, true);
  if (thread.stopRequested) return NoScore;
  const NodeMoves node = SetUpNodePicker(thread, level, ply, hashMove);
  MovePicker& picker = thread.pickers[ply];
  i32 best = -Infinity;
  Move bestMove = NoMove;
  i32 bound = BoundUpper;
  i32 moveNumber = 0;
  TriedAtNode tried;
  for (Move move; (move = NextMove(picker, position)) != NoMove;) {
    const QuietVerdict verdict = VerdictOn(thread, level, ply, move);
    if (!PlayPicked(position, node, move)) continue;
    ++moveNumber;
    tried.Add(level, position, move);
    const MoveKind kind = KindOf(position, picker);
    const i32 childDepth = WithSingular(ChildDepth(position, node, depth, probe.presetHit, move, bestMove), depth, move,
                                        hashMove, singular);
    i32 s;
    if (best == -Infinity) {
      s = -SearchPV(thread, childDepth, -beta, -alpha);
    } else {
      const i32 r =
          Reduction(thread, level, node, kind, picker, depth, childDepth, moveNumber, move, verdict.whole, true);
      s = -SearchZeroWindow(thread, childDepth - r, -alpha, true);
      if (r > 0 && s > alpha && !thread.stopRequested) s = -SearchZeroWindow(thread, childDepth, -alpha, true);
      if (s > alpha && s < beta && !thread.stopRequested) s = -SearchPV(thread, childDepth, -beta, -alpha);
    }
    position.unmakeMove();
    if (thread.stopRequested) return NoScore;
    if (s > best) {
      best = s;
      if (s >= beta) {
        bound = BoundLower;
        bestMove = move;
        break;
      }
      if (s > alpha) {
        bound = BoundExact;
        bestMove = move;
        alpha = s;
        ExtendPv(thread, ply, move);
      }
    }
    if (best >= BestReachableAt(ply)) break;
  }
  if (best == -Infinity) return MatedScoreAt(ply);

  thread.shared.hashTable.StoreHash(position, bound, best, depth, bestMove, EvaluationToStore(level, nodeStatic));
  LearnFromResult(level, nodeStatic, position, best, bound, bestMove, depth);
  if (bestMove != NoMove) {
    LearnFromBestMove(thread, level, ply, bestMove, depth, tried, bound == BoundLower);
  }
  return best;
}

i32 SearchZeroWindow(ThreadSearch& thread, i32 depth, i32 beta, bool allowNull) {
  Position& position = thread.position;
  const i32 ply = static_cast<i32>(position.searchPly);
  if (depth <= 0 || ply >= MainPlyLimit(thread)) return SearchQuiescence(thread, beta - 1, beta);

  ++thread.mainNodes;
  const LevelParams& level = ActiveLevel(thread.shared.settings);
  const PruningParams& prune = level.pruning;
  const i32 settled = NodePrologue(position, beta - 1, beta, level.repetitions.rulesOfPlay);
  if (settled != NoScore) return settled;

  // A singular test's search of the other moves: it neither takes nor leaves a stored result and
  // prunes nothing before the moves.
  const Move excluded = thread.excludedMoves[ply];
  const bool plain = excluded == NoMove;
  ProbeResult probe;
  const i32 stored = thread.shared.hashTable.ProbeHash(position, beta - 1, beta, depth, allowNull, probe);
  if (stored != NoScore && plain) return stored;

  if (PollDue(thread) && PollInput(thread)) return NoScore;

  const bool inCheck = position.inCheck();
  const NodeStatic nodeStatic = NodeStaticScore(thread, level, inCheck, depth, probe.staticEval);
  const i32 evaluationToStore = EvaluationToStore(level, nodeStatic);
  thread.staticScores[ply] = nodeStatic.score;
  const i32 staticScore = BoundedScore(level, nodeStatic.score, probe);
  const bool improvingKnown = level.nodes.improving && staticScore != NoScore;
  const bool improving = improvingKnown && IsImproving(thread, ply);
  const bool worsening = improvingKnown && !improving;

  // So far above beta that a quiet move of the opponent's will hardly bring it back.
  if (plain && depth <= prune.reverseFutilityDepth && staticScore != NoScore && OutsideMateZone(beta)) {
    if (staticScore - prune.reverseFutilityMargin * (depth - (improving ? 1 : 0)) >= beta) return staticScore;
  }

  // So far below that only a capture could help: quiescence decides.
  if (plain && depth <= level.nodes.razorDepth && staticScore != NoScore && OutsideMateZone(beta) &&
      staticScore + level.nodes.razorMargin * depth < beta - 1) {
    const i32 v = SearchQuiescence(thread, beta - 1, beta);
    if (v < beta) return v;
  }

  const i32 material = position.sideScore[position.side()];
  if (allowNull && !inCheck && material > NullMoveMaterial && position.makeNullMove()) {
    const i32 extra = prune.nullDepthDivisor != 0 ? depth / prune.nullDepthDivisor : 0;
    const i32 s = -SearchZeroWindow(thread, depth - 3 - extra, 1 - beta, false);
    position.unmakeNullMove();
    if (thread.stopRequested) return NoScore;
    if (s >= beta) {
      if (material > NullMoveWithoutVerification) {
        thread.shared.hashTable.StoreHash(position, BoundLower, s, std::max(depth, 3), NoMove, evaluationToStore);
        return s;
      }
      const i32 v = SearchZeroWindow(thread, depth - 2, beta, false);
      if (thread.stopRequested) return NoScore;
      if (v >= beta) {
        thread.shared.hashTable.StoreHash(position, BoundLower, s, std::max(depth, 2), NoMove, evaluationToStore);
        return s;
      }
    }
  }

  if (level.nodes.iirMinDepth != 0 && depth >= level.nodes.iirMinDepth && probe.move == NoMove) --depth;

  if (plain && level.nodes.probCutDepth != 0 && depth >= level.nodes.probCutDepth && !inCheck &&
      OutsideMateZone(beta)) {
    const i32 s = ProbCut(thread, level.nodes, ply, depth, beta, evaluationToStore);
    if (s != NoScore || thread.stopRequested) return s;
  }

  const SingularResult singular = TestSingular(thread, level, ply, depth, beta, probe.move, false);
  if (thread.stopRequested) return NoScore;
  if (singular.cutScore != NoScore) return singular.cutScore;

  const NodeMoves node = SetUpNodePicker(thread, level, ply, probe.move);
  MovePicker& picker = thread.pickers[ply];
  i32 best = -Infinity;
  Move bestMove = NoMove;
  i32 moveNumber = 0;
  i32 lateQuietMoves = 0;
  TriedAtNode tried;
  for (Move move; (move = NextMove(picker, position)) != NoMove;) {
    if (move == excluded) continue;
    const bool late = !node.inCheck && picker.phase == PickerPhase::Remaining && position.board[toSquare(move)] == 0;
    // Only once a move has been searched and not found mated, so a skipped move never turns a
    // node into a false mate. A move that would be skipped is only probed, not made: most late
    // quiet moves of a shallow node go no further, and a check is never skipped.
    const QuietVerdict verdict = VerdictOn(thread, level, ply, move);
    if (late && best > -MateZone &&
        SkipsQuietMove(level, depth, lateQuietMoves + 1, staticScore, beta - 1, verdict.continuation, worsening)) {
      const QuietProbe outcome = position.probeQuietMove(move);
      if (outcome == QuietProbe::Refused) continue;
      if (outcome == QuietProbe::Quiet) {
        ++moveNumber;
        ++lateQuietMoves;
        continue;
      }
    }
    const bool losing = !node.inCheck && best > -MateZone && LosesTooMuch(position, level.exchange, depth, move);
    if (!PlayPicked(position, node, move)) continue;
    ++moveNumber;
    if (losing && !position.inCheck()) {
      position.unmakeMove();
      continue;
    }
    const MoveKind kind = KindOf(position, picker);
    if (late && kind.quiet) ++lateQuietMoves;
    tried.Add(level, position, move);
    const i32 childDepth = WithSingular(ChildDepth(position, node, depth, probe.presetHit, move, bestMove), depth, move,
                                        probe.move, singular);
    const i32 r = Reduction(thread, level, node, kind, picker, depth, childDepth, moveNumber, move, verdict.whole,
                            false, worsening);
    // Only the singular test's double extension searches a move deeper than the node.
    const i32 doubled = childDepth > depth ? 1 : 0;
    thread.doubleExtensions += doubled;
    i32 s = -SearchZeroWindow(thread, childDepth - r, 1 - beta, true);
    if (r > 0 && s >= beta && !thread.stopRequested) s = -SearchZeroWindow(thread, childDepth, 1 - beta, true);
    thread.doubleExtensions -= doubled;
    position.unmakeMove();
    if (thread.stopRequested) return NoScore;
    if (s > best) {
      best = s;
      if (s >= beta) {
        LearnFromBestMove(thread, level, ply, move, depth, tried, true);
        if (!plain) return s;
        thread.shared.hashTable.StoreHash(position, BoundLower, s, depth, move, evaluationToStore);
        LearnFromResult(level, nodeStatic, position, s, BoundLower, move, depth);
        return s;
      }
    }
    if (best >= BestReachableAt(ply)) break;
  }
  if (best == -Infinity) return MatedScoreAt(ply);
  if (!plain) return best;

  thread.shared.hashTable.StoreHash(position, BoundUpper, best, depth, bestMove, evaluationToStore);
  LearnFromResult(level, nodeStatic, position, best, BoundUpper, bestMove, depth);
  return best;
}

}  // namespace zem
