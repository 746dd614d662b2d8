#include "board/position.h"
#include "board/tables.h"
#include "eval/eval_tables.h"
#include "eval/stage_terms.h"

namespace zem {

namespace {

// The first, second and third occupied squares met walking from `from` toward `to` along their
// common file or rank; 0 where there is no such square or no common line.
struct PiecesToward {
  int square[3] = {0, 0, 0};
};

PiecesToward WalkToward(const Position& position, int from, int to) {
  PiecesToward met;
  const bool falling = from >= to;
  if (fileOf(from) == fileOf(to)) {
    const SlideSquares& line = fileSlideOf(from, position.fileBits[fileOf(from)]);
    const int own = rankOf(from) * 16;
    const u8 found[3] = {falling ? line.firstMinus : line.firstPlus, falling ? line.secondMinus : line.secondPlus,
                         falling ? line.thirdMinus : line.thirdPlus};
    for (int n = 0; n < 3; ++n) met.square[n] = found[n] == own ? 0 : found[n] + fileOf(from);
  } else if (rankOf(from) == rankOf(to)) {
    const SlideSquares& line = rankSlideOf(from, position.rankBits[rankOf(from)]);
    const int own = fileOf(from);
    const u8 found[3] = {falling ? line.firstMinus : line.firstPlus, falling ? line.secondMinus : line.secondPlus,
                         falling ? line.thirdMinus : line.thirdPlus};
    for (int n = 0; n < 3; ++n) met.square[n] = found[n] == own ? 0 : rankOf(from) * 16 + found[n];
  }
  return met;
}

// The piece on `square` belongs to `defender` and is worth pinning with at least `minimum`.
bool IsPinnable(const Position& position, int square, Side defender, i32 minimum) {
  const int piece = position.board[square];
  return pieceSideOf[piece] == defender && pinValue[piece] >= minimum;
}

// A slider at `attackerSquare` pins the piece in front of `target` (the defender's king or a
// rook). A rook's pinned piece is the first piece toward the target, with the target second; a
// cannon's is the second, behind its screen, with the target third.
i32 PinAgainst(const Position& position, int attackerSquare, int target, Side defender, bool byCannon,
               bool askTargetDefended) {
  const int targetIndex = byCannon ? 2 : 1;
  const PiecesToward met = WalkToward(position, attackerSquare, target);
  if (met.square[targetIndex] != target) return 0;
  const int pinned = met.square[targetIndex - 1];
  if (!IsPinnable(position, pinned, defender, byCannon ? 2 : 1)) return 0;
  if (askTargetDefended && position.isDefendedBy(defender, target)) return 0;
  // The target itself does not count as a defender of the pinned piece: it is what is lost.
  if (position.isDefendedByIgnoring(defender, pinned, target)) return 0;
  return pinBonus[target - pinned + 256];
}

// The attacker's term from one pass.
i32 Pins(const Position& position, Side attacker) {
  const Side defender = opponentOf(attacker);
  const int king = position.pieceSquare[kingPiece(defender)];
  if (king == 0) return 0;
  const int attackerBase = sidePieceBase(attacker);
  const int defenderBase = sidePieceBase(defender);
  i32 term = 0;
  for (int slider = attackerBase + CannonBase; slider < attackerBase + AdvisorBase; ++slider) {
    const int sq = position.pieceSquare[slider];
    if (sq == 0) continue;
    const bool byCannon = pieceTypeOf[slider] == CannonType;
    term += PinAgainst(position, sq, king, defender, byCannon, false);
    // A rook behind a pinned piece is lost only when nothing defends it; a cannon's pin is
    // scored whether or not the rook is defended.
    for (int rook = defenderBase + RookBase; rook < defenderBase + AdvisorBase; ++rook) {
      const int rookSquare = position.pieceSquare[rook];
      if (rookSquare != 0) term += PinAgainst(position, sq, rookSquare, defender, byCannon, !byCannon);
    }
  }
  return term;
}

}  // namespace

void PinTerms(const Position& position, SideTerms terms) {
  terms[Black] = Pins(position, Black);
  terms[Red] = Pins(position, Red);
}

}  // namespace zem
