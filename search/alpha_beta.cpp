#include <algorithm>

#include "board/exchange.h"
#include "search/thread_search.h"
#include "search/node_prologue.h"
#include "search/static_score.h"
#include "search/pruning.h"

namespace zem {

namespace {

// Beyond this ply the main searches hand over to quiescence whatever the iteration asked for,
// so that their per-ply tables (and the principal-variation row below) are never overrun.
i32 MainPlyLimit(const ThreadSearch& thread) { return std::min(thread.plyLimit, MaxDepth); }

// Due at the first node that gets this far once the count has reached the next multiple of
// pollMask + 1, so that a multiple settled by the node checks or the table (more often so while
// other threads fill it) does not put the poll off by a whole interval.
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

NodeMoves SetUpNodePicker(ThreadSearch& thread, const LevelParams& level, i32 ply, Move hashMove) {
  Position& position = thread.position;
  MovePicker& picker = thread.pickers[ply];
  const Move counter = level.pruning.counterMoves ? thread.counterMoves[PreviousMove(position)] : NoMove;
  InitPicker(picker, thread.moveLists[ply], thread.historyTable, hashMove, thread.killers[ply], counter,
             level.exchange.order);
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
i32 ChildDepth(const Position& position, const NodeMoves& node, i32 depth, bool presetHit,
               Move move, Move& bestMove) {
  if (position.inCheck()) return depth;
  if (node.inCheck && node.legalEvasions == 1) {
    bestMove = move;
    return depth;
  }
  if (depth == 1 && presetHit) return 1;
  return depth - 1;
}

// The quiet moves a node has searched, for the history malus (filled only at the levels with it).
struct TriedQuiets {
  static constexpr i32 Capacity = 64;
  Move moves[Capacity];
  i32 count = 0;
  void Add(Move move) {
    if (count < Capacity) moves[count++] = move;
  }
};

// The history, killers and counter move learn from the node's best move; when it refuted the
// node, `refuted` holds the quiet moves tried there, which the malus takes from.
void LearnFromBestMove(ThreadSearch& thread, const PruningParams& prune, i32 ply, Move move, i32 depth,
                       const TriedQuiets* refuted) {
  const MovePicker& picker = thread.pickers[ply];
  const Position& position = thread.position;
  if (!ShouldUpdateHistory(picker.phase, position, move)) return;
  UpdateHistoryAndKillers(thread.historyTable, thread.killers[ply], move, depth);
  if (position.board[toSquare(move)] != 0) return;
  const Move previous = PreviousMove(position);
  if (prune.counterMoves && previous != NoMove) thread.counterMoves[previous] = move;
  if (prune.historyMalus && refuted != nullptr) {
    PenalizeHistory(thread.historyTable, refuted->moves, refuted->count, move, depth);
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
i32 Reduction(const ThreadSearch& thread, const PruningParams& prune, const NodeMoves& node,
              const MoveKind& kind, const MovePicker& picker, i32 depth, i32 childDepth,
              i32 moveNumber, Move move, bool pvNode) {
  if (prune.lmrMinDepth == 0 || depth < prune.lmrMinDepth || moveNumber <= prune.lmrMinMoves) return 0;
  if (node.inCheck || !kind.quiet || childDepth != depth - 1 || move == picker.hashMove) return 0;
  if (kind.killer && !prune.lmrHistory) return 0;
  i32 r = LateMoveReduction(thread.shared.settings.pruningLevel, depth, moveNumber);
  if (prune.lmrHistory) {
    if (kind.killer) {
      --r;
    } else if (thread.historyTable[move] == 0) {
      ++r;
    }
  }
  if (pvNode) --r;
  return std::clamp(r, 0, childDepth - 1);
}

// The static score that the shallow pruning decisions lean on: only at the depths that use it,
// NoScore otherwise and in check.
i32 NodeStaticScore(ThreadSearch& thread, const PruningParams& prune, bool inCheck, i32 depth) {
  const i32 deepest = std::max({prune.reverseFutilityDepth, prune.futilityDepth, prune.lateMovePruningDepth});
  if (depth > deepest || inCheck) return NoScore;
  return StaticScore(thread, -Infinity, Infinity);
}

bool OutsideMateRange(i32 score) { return score > -MateZone && score < MateZone; }

// Late move pruning and futility pruning of a late quiet move at a shallow zero-window node.
bool SkipsQuietMove(const PruningParams& prune, i32 depth, i32 lateQuietMoves, i32 staticScore,
                    i32 alpha) {
  if (depth <= prune.lateMovePruningDepth) {
    if (lateQuietMoves > prune.lateMovePruningBase + depth * depth) return true;
  }
  return depth <= prune.futilityDepth && staticScore != NoScore &&
         staticScore + prune.futilityBase + prune.futilityPerPly * depth <= alpha;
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
  const LevelParams& level = LevelParamsFor(thread.shared.settings.pruningLevel);
  const PruningParams& prune = level.pruning;
  const i32 settled = NodePrologue(position, alpha, beta, level.repetitions.rulesOfPlay);
  if (settled != NoScore) return settled;

  ProbeResult probe;
  const i32 stored = thread.shared.hashTable.ProbeHash(position, alpha, beta, depth, false, probe);
  if (stored != NoScore) return stored;
  Move hashMove = probe.move;

  if (PollDue(thread) && PollInput(thread)) return NoScore;

  // Without a stored move, a shallower search finds one to try first.
  if (depth > 2 && hashMove == NoMove) {
    const i32 s = SearchPV(thread, depth / 2, alpha, beta);
    if (thread.stopRequested) return NoScore;
    if (s <= alpha) {
      SearchPV(thread, depth / 2, -Infinity, beta);
      if (thread.stopRequested) return NoScore;
    }
    hashMove = thread.pvLine[ply][0];
  }

  const NodeMoves node = SetUpNodePicker(thread, level, ply, hashMove);
  MovePicker& picker = thread.pickers[ply];
  i32 best = -Infinity;
  Move bestMove = NoMove;
  i32 bound = BoundUpper;
  i32 moveNumber = 0;
  TriedQuiets tried;
  for (Move move; (move = NextMove(picker, position)) != NoMove;) {
    if (!PlayPicked(position, node, move)) continue;
    ++moveNumber;
    if (prune.historyMalus && position.lastEntry().captured == 0) tried.Add(move);
    const MoveKind kind = KindOf(position, picker);
    const i32 childDepth = ChildDepth(position, node, depth, probe.presetHit, move, bestMove);
    i32 s;
    if (best == -Infinity) {
      s = -SearchPV(thread, childDepth, -beta, -alpha);
    } else {
      const i32 r = Reduction(thread, prune, node, kind, picker, depth, childDepth, moveNumber, move, true);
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

  thread.shared.hashTable.StoreHash(position, bound, best, depth, bestMove);
  if (bestMove != NoMove) {
    LearnFromBestMove(thread, prune, ply, bestMove, depth, bound == BoundLower ? &tried : nullptr);
  }
  return best;
}

i32 SearchZeroWindow(ThreadSearch& thread, i32 depth, i32 beta, bool allowNull) {
  Position& position = thread.position;
  const i32 ply = static_cast<i32>(position.searchPly);
  if (depth <= 0 || ply >= MainPlyLimit(thread)) return SearchQuiescence(thread, beta - 1, beta);

  ++thread.mainNodes;
  const LevelParams& level = LevelParamsFor(thread.shared.settings.pruningLevel);
  const PruningParams& prune = level.pruning;
  const i32 settled = NodePrologue(position, beta - 1, beta, level.repetitions.rulesOfPlay);
  if (settled != NoScore) return settled;

  ProbeResult probe;
  const i32 stored = thread.shared.hashTable.ProbeHash(position, beta - 1, beta, depth, allowNull, probe);
  if (stored != NoScore) return stored;

  if (PollDue(thread) && PollInput(thread)) return NoScore;

  const bool inCheck = position.inCheck();
  const i32 staticScore = NodeStaticScore(thread, prune, inCheck, depth);

  // So far above beta that a quiet move of the opponent's will hardly bring it back.
  if (depth <= prune.reverseFutilityDepth && staticScore != NoScore && OutsideMateRange(beta)) {
    if (staticScore - prune.reverseFutilityMargin * depth >= beta) return staticScore;
  }

  const i32 material = position.sideScore[position.side()];
  if (allowNull && !inCheck && material > NullMoveMaterial && position.makeNullMove()) {
    const i32 extra = prune.nullDepthDivisor != 0 ? depth / prune.nullDepthDivisor : 0;
    const i32 s = -SearchZeroWindow(thread, depth - 3 - extra, 1 - beta, false);
    position.unmakeNullMove();
    if (thread.stopRequested) return NoScore;
    if (s >= beta) {
      if (material > NullMoveWithoutVerification) {
        thread.shared.hashTable.StoreHash(position, BoundLower, s, std::max(depth, 3), NoMove);
        return s;
      }
      const i32 v = SearchZeroWindow(thread, depth - 2, beta, false);
      if (thread.stopRequested) return NoScore;
      if (v >= beta) {
        thread.shared.hashTable.StoreHash(position, BoundLower, s, std::max(depth, 2), NoMove);
        return s;
      }
    }
  }

  const NodeMoves node = SetUpNodePicker(thread, level, ply, probe.move);
  MovePicker& picker = thread.pickers[ply];
  i32 best = -Infinity;
  Move bestMove = NoMove;
  i32 moveNumber = 0;
  i32 lateQuietMoves = 0;
  TriedQuiets tried;
  for (Move move; (move = NextMove(picker, position)) != NoMove;) {
    const bool late = !node.inCheck && picker.phase == PickerPhase::Remaining &&
                      position.board[toSquare(move)] == 0;
    // Only once a move has been searched and not found mated, so a skipped move never turns a
    // node into a false mate. A move that would be skipped is only probed, not made: most late
    // quiet moves of a shallow node go no further, and a check is never skipped.
    if (late && best > -MateZone && SkipsQuietMove(prune, depth, lateQuietMoves + 1, staticScore, beta - 1)) {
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
    if (prune.historyMalus && position.lastEntry().captured == 0) tried.Add(move);
    const i32 childDepth = ChildDepth(position, node, depth, probe.presetHit, move, bestMove);
    const i32 r = Reduction(thread, prune, node, kind, picker, depth, childDepth, moveNumber, move, false);
    i32 s = -SearchZeroWindow(thread, childDepth - r, 1 - beta, true);
    if (r > 0 && s >= beta && !thread.stopRequested) s = -SearchZeroWindow(thread, childDepth, 1 - beta, true);
    position.unmakeMove();
    if (thread.stopRequested) return NoScore;
    if (s > best) {
      best = s;
      if (s >= beta) {
        thread.shared.hashTable.StoreHash(position, BoundLower, s, depth, move);
        LearnFromBestMove(thread, prune, ply, move, depth, &tried);
        return s;
      }
    }
    if (best >= BestReachableAt(ply)) break;
  }
  if (best == -Infinity) return MatedScoreAt(ply);

  thread.shared.hashTable.StoreHash(position, BoundUpper, best, depth, bestMove);
  return best;
}

}  // namespace zem
