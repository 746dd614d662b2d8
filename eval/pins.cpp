#include "board/line_attacks.h"
#include "board/position.h"
#include "board/tables.h"
#include "eval/eval_tables.h"
#include "eval/stage_terms.h"

namespace zem {

namespace {

// The coordinate along the line of the n-th occupied square (0 first, 1 second, 2 third) met
// walking from the entry's square: toward falling square numbers when `falling`.
u8 NthPiece(const SlideSquares& line, int n, bool falling) {
  switch (n) {
    case 0:
      return falling ? line.firstMinus : line.firstPlus;
    case 1:
      return falling ? line.secondMinus : line.secondPlus;
    default:
      return falling ? line.thirdMinus : line.thirdPlus;
  }
}

// The square of the piece just before `target` when `target` is the (n + 1)-th piece met
// walking from `from` toward it along their common file, else their common rank; 0 when it
// is not.
int PieceBefore(const Position& position, int from, int target, int n) {
  const bool falling = from >= target;
  if (sameFile(from, target)) {
    const SlideSquares& line = fileSlideOf(from, position.fileBits[fileOf(from)]);
    if (onFile(from, NthPiece(line, n, falling)) != target) return 0;
    return onFile(from, NthPiece(line, n - 1, falling));
  }
  if (sameRank(from, target)) {
    const SlideSquares& line = rankSlideOf(from, position.rankBits[rankOf(from)]);
    if (onRank(from, NthPiece(line, n, falling)) != target) return 0;
    return onRank(from, NthPiece(line, n - 1, falling));
  }
  return 0;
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
  const int pinned = PieceBefore(position, attackerSquare, target, byCannon ? 2 : 1);
  if (pinned == 0) return 0;
  if (!IsPinnable(position, pinned, defender, byCannon ? 2 : 1)) return 0;
  if (askTargetDefended && position.isDefendedBy(defender, target)) return 0;
  // The target itself does not count as a defender of the pinned piece: it is what is lost.
  if (position.isDefendedByIgnoring(defender, pinned, target)) return 0;
  return pinBonus[target - pinned + 256];
}

// Most slider and target pairs share no line; this keeps the look-ups for those that do.
bool ShareLine(int a, int b) { return sameFile(a, b) || sameRank(a, b); }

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
    if (ShareLine(sq, king)) term += PinAgainst(position, sq, king, defender, byCannon, false);
    // A rook behind a pinned piece is lost only when nothing defends it; a cannon's pin is
    // scored whether or not the rook is defended.
    for (int rook = defenderBase + RookBase; rook < defenderBase + AdvisorBase; ++rook) {
      const int rookSquare = position.pieceSquare[rook];
      if (rookSquare != 0 && ShareLine(sq, rookSquare)) {
        term += PinAgainst(position, sq, rookSquare, defender, byCannon, !byCannon);
      }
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
