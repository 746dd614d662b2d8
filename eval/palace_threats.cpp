#include "board/position.h"
#include "board/tables.h"
#include "eval/eval_tables.h"
#include "eval/stage_terms.h"

namespace zem {

namespace {

constexpr int CentralFile = 7;

// The defender's palace squares, by defending side.
struct PalaceSquares {
  int home;         // middle of the back rank
  int leftCorner;   // file d of the back rank
  int rightCorner;  // file f of the back rank
  int centre;
  int backRank;
};

constexpr PalaceSquares palaceOf[2] = {
    {55, 54, 56, palaceCentreBlack, 3},    // black: e9, d9, f9, e8
    {199, 198, 200, palaceCentreRed, 12},  // red: e0, d0, f0, e1
};

enum class Formation { None, Corners, LeftAndCentre, RightAndCentre };

Formation AdvisorFormation(const PalaceSquares& palace, int first, int second) {
  auto holds = [&](int a, int b) { return (first == a && second == b) || (first == b && second == a); };
  if (holds(palace.leftCorner, palace.rightCorner)) return Formation::Corners;
  if (holds(palace.leftCorner, palace.centre)) return Formation::LeftAndCentre;
  if (holds(palace.rightCorner, palace.centre)) return Formation::RightAndCentre;
  return Formation::None;
}

// A cannon's rank as its own side counts it: 12 its own back rank, 7 the first beyond the river.
int CannonRankIndex(int square, Side side) { return side == Red ? rankOf(square) : 15 - rankOf(square); }

u16 BackRankBit(const PalaceSquares& palace) { return static_cast<u16>(1u << (palace.backRank - 3)); }

// On the central file the only back-rank square is the king's home, so a back-rank bit in the
// file masks says the king is that piece from the square.
const SlideMasks& CentralFileMasks(const Position& position, int square) {
  return fileMaskOf(square, position.fileBits[CentralFile]);
}

// Nothing stands between a piece on the defender's back rank and the king on its home square.
bool SeesHomeAlongBackRank(const Position& position, const PalaceSquares& palace, int square) {
  return rankOf(square) == palace.backRank &&
         (rankMaskOf(square, position.rankBits[palace.backRank]).rookCaptureMask & (1u << (CentralFile - 3))) != 0;
}

i32 CornersThreat(const Position& position, Side attacker, Side defender, const PalaceSquares& palace) {
  i32 term = 0;
  const int base = sidePieceBase(attacker);
  for (int cannon = base + CannonBase; cannon < base + RookBase; ++cannon) {
    const int sq = position.pieceSquare[cannon];
    if (sq == 0 || fileOf(sq) != CentralFile) continue;
    const SlideMasks& masks = CentralFileMasks(position, sq);
    const int rankIndex = CannonRankIndex(sq, attacker);
    if (masks.rookCaptureMask & BackRankBit(palace)) {
      term += position.openCannonBonus[rankIndex];
    } else if ((masks.thirdMask & BackRankBit(palace)) != 0 &&
               pieceTypeOf[position.board[palace.centre]] == KnightType &&
               pieceSideOf[position.board[palace.centre]] == defender) {
      term += position.screenedCannonBonus[rankIndex];
    }
  }
  return term;
}

i32 OneCornerThreat(const Position& position, Side attacker, Side defender, const PalaceSquares& palace,
                    int emptyCorner) {
  i32 term = 0;
  const int base = sidePieceBase(attacker);
  for (int cannon = base + CannonBase; cannon < base + RookBase; ++cannon) {
    const int sq = position.pieceSquare[cannon];
    if (sq == 0) continue;
    if (fileOf(sq) == CentralFile) {
      if ((CentralFileMasks(position, sq).thirdMask & BackRankBit(palace)) == 0) continue;
      term += position.screenedCannonBonus[CannonRankIndex(sq, attacker)] >> 2;
      if (position.isDefendedBy(attacker, emptyCorner)) term += 20;
      // The defender's own rook beside the king on the back rank blocks its escape.
      const int defenderBase = sidePieceBase(defender);
      for (int rook = defenderBase + RookBase; rook < defenderBase + AdvisorBase; ++rook) {
        const int rookSquare = position.pieceSquare[rook];
        if (rookSquare != 0 && SeesHomeAlongBackRank(position, palace, rookSquare)) term += 80;
      }
    } else if (SeesHomeAlongBackRank(position, palace, sq)) {
      term += position.bottomCannonBonus[attacker][fileOf(sq)];
    }
  }
  return term;
}

// The attacker's term from one pass with `defender` defending.
i32 PalaceThreat(const Position& position, Side defender) {
  const Side attacker = opponentOf(defender);
  const PalaceSquares& palace = palaceOf[defender];
  const int defenderBase = sidePieceBase(defender);
  const int firstAdvisor = position.pieceSquare[defenderBase + AdvisorBase];
  const int secondAdvisor = position.pieceSquare[defenderBase + AdvisorBase + 1];
  if (firstAdvisor == 0 || secondAdvisor == 0) {
    // An advisor short against both rooks: the threat grows with the attacker's level.
    const int attackerBase = sidePieceBase(attacker);
    const bool bothRooks =
        position.pieceSquare[attackerBase + RookBase] != 0 && position.pieceSquare[attackerBase + RookBase + 1] != 0;
    return bothRooks ? position.threatBonus[defender] : 0;
  }
  const int king = position.pieceSquare[kingPiece(defender)];
  if (king == palace.centre) return 20;
  if (king != palace.home) return 0;
  switch (AdvisorFormation(palace, firstAdvisor, secondAdvisor)) {
    case Formation::Corners:
      return CornersThreat(position, attacker, defender, palace);
    case Formation::LeftAndCentre:
      return OneCornerThreat(position, attacker, defender, palace, palace.rightCorner);
    case Formation::RightAndCentre:
      return OneCornerThreat(position, attacker, defender, palace, palace.leftCorner);
    case Formation::None:
      break;
  }
  return 0;
}

}  // namespace

void PalaceThreatTerms(const Position& position, SideTerms terms) {
  terms[Black] = PalaceThreat(position, Red);
  terms[Red] = PalaceThreat(position, Black);
}

}  // namespace zem
