#include "board/position.h"
#include "board/tables.h"
#include "eval/eval_tables.h"
#include "eval/stage_terms.h"

namespace zem {

void RookMobilityTerms(const Position& position, SideTerms terms) {
  for (Side side = Black; side <= Red; ++side) {
    terms[side] = 0;
    const int base = sidePieceBase(side);
    for (int rook = base + RookBase; rook < base + AdvisorBase; ++rook) {
      const int sq = position.pieceSquare[rook];
      if (sq == 0) continue;
      terms[side] += bitCount[fileMaskOf(sq, position.fileBits[fileOf(sq)]).quietMask] +
                     bitCount[rankMaskOf(sq, position.rankBits[rankOf(sq)]).quietMask];
    }
  }
}

void KnightMobilityTerms(const Position& position, SideTerms terms) {
  // A knight with no safe way out is often lost or useless; one way out is half as bad.
  constexpr i32 penaltyByGoodCount[2] = {-10, -5};
  for (Side side = Black; side <= Red; ++side) {
    terms[side] = 0;
    const Side opponent = opponentOf(side);
    const int base = sidePieceBase(side);
    for (int knight = base + KnightBase; knight < base + CannonBase; ++knight) {
      const int sq = position.pieceSquare[knight];
      if (sq == 0) continue;
      int good = 0;
      for (int i = 0; knightMoves[sq][i] != 0 && good < 2; ++i) {
        const int target = knightMoves[sq][i];
        // Cheap tests first: the attack test runs only for empty, reachable, open squares.
        if (position.board[knightLegs[sq][i]] != 0 || knightPoorSquare[target] != 0 || position.board[target] != 0 ||
            position.isDefendedBy(opponent, target)) {
          continue;
        }
        ++good;
      }
      if (good < 2) terms[side] += penaltyByGoodCount[good];
    }
  }
}

}  // namespace zem
