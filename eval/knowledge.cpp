/*
 * Scores a position as the mover's sum less the opponent's, without palace, pin or mobility terms.
 */
#include "eval/knowledge.h"

namespace zem {

i32 MaterialEvaluation(const Position& position) {
  i32 score[2] = {0, 0};
  for (int piece = 16; piece < 48; ++piece) {
    // Square 0 means the piece is off the board.
    if (position.pieceSquare[piece] != 0) score[pieceSideOf[piece]] += MaterialValueOfType[pieceTypeOf[piece]];
  }
  const Side s = position.side();
  return score[s] - score[opponentOf(s)];
}

i32 PlacementEvaluation(const Position& position) {
  const Side s = position.side();
  // Evaluate starts from this same sum.
  return position.sideScore[s] - position.sideScore[opponentOf(s)] + position.tempoBonus;
}

}  // namespace zem
