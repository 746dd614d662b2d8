#pragma once

// The checks every search node makes before looking at moves, in the same order in the main and
// the quiescence searches.

#include "board/position.h"
#include "rules/repetition_rules.h"
#include "search/scores.h"
#include "support/int_types.h"

namespace zem {

// Pawns, knights, cannons and rooks of a side (bits 0..25 of its material bits).
constexpr u32 AttackingMaterialMask = (1u << 26) - 1;

// The score of a repeated position, NoScore when it does not repeat: the rules of play's
// verdict on its cycle, or the classical test of the engine's own flags.
inline i32 RepetitionScore(const Position& position, i32 ply, bool rulesOfPlay) {
  if (rulesOfPlay) {
    const u32 since = position.repetitionStart();
    if (since == 0) return NoScore;
    switch (rules::JudgeRepetition(position, since).loser) {
      case rules::RepetitionLoser::SideToMove:
        return ply - PerpetualValue;
      case rules::RepetitionLoser::Opponent:
        return PerpetualValue - ply;
      default:
        return DrawScoreAt(ply);
    }
  }
  switch (position.repetitionStatus(1)) {
    case 3:  // the side to move has been the perpetual offender
      return ply - PerpetualValue;
    case 5:
      return PerpetualValue - ply;
    case 1:
      return DrawScoreAt(ply);
    default:
      return NoScore;
  }
}

// The score that settles the node at once, or NoScore when it has to be searched: mate-distance
// bounds, bare material on both sides (a draw scored 0), and repetition verdicts.
inline i32 NodePrologue(const Position& position, i32 alpha, i32 beta, bool rulesOfPlay) {
  const i32 ply = static_cast<i32>(position.searchPly);
  if (MatedScoreAt(ply) >= beta) return MatedScoreAt(ply);
  if (BestReachableAt(ply) <= alpha) return BestReachableAt(ply);
  if (((position.materialBits[0] | position.materialBits[1]) & AttackingMaterialMask) == 0) return 0;
  return RepetitionScore(position, ply, rulesOfPlay);
}

}  // namespace zem
