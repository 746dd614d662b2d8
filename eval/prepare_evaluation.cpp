#include <algorithm>

#include "board/position.h"
#include "board/tables.h"
#include "eval/eval_tables.h"
#include "eval/evaluate.h"

namespace zem {

namespace {

struct PieceCounts {
  i32 light;  // pawns, advisors and bishops
  i32 knightsAndCannons;
  i32 rooks;
};

// Every piece on the board owns exactly one bit of its side's material word: pawns 0..19,
// knights 20-21, cannons 22-23, rooks 24-25, bishops 26-27, advisors 28-29, king 30.
PieceCounts CountPieces(u32 material) {
  return {bitCount[material & 0xFFFF] + bitCount[(material >> 16) & 0xF] + bitCount[(material >> 26) & 0xF],
          bitCount[(material >> 20) & 0xF], bitCount[(material >> 24) & 0x3]};
}

bool BeyondRiver(int square, Side side) { return square != 0 && isAcrossRiver(square, side); }

// Opening and endgame values of a board blended by phase.
i32 Blend(const SquareBoard& opening, const SquareBoard& endgame, int square, i32 phase) {
  return (opening[square] * phase + endgame[square] * (fullPhase - phase)) / fullPhase;
}

// Between the quiet value (level 0) and the threatened or attacking one (attackLevelCap).
i32 ByLevel(i32 threatened, i32 quiet, i32 level) {
  return (threatened * level + quiet * (attackLevelCap - level)) / attackLevelCap;
}

u8 AsTableValue(i32 value) { return static_cast<u8>(value); }

}  // namespace

BlendFactors ComputeBlendFactors(const Position& position) {
  BlendFactors factors{};
  i32 majors[2];
  for (Side side = Black; side <= Red; ++side) {
    const PieceCounts counts = CountPieces(position.materialBits[side]);
    factors.materialWeight += counts.light + 3 * counts.knightsAndCannons + 6 * counts.rooks;
    majors[side] = 2 * counts.rooks + counts.knightsAndCannons;
  }
  const i32 weight = factors.materialWeight;
  // Concave, so the phase stays high while the first pieces come off.
  factors.phase = weight * (2 * fullPhase - weight) / fullPhase;

  i32 attackCount[2] = {0, 0};
  for (Side side = Black; side <= Red; ++side) {
    const int base = sidePieceBase(side);
    for (int i = KnightBase; i < AdvisorBase; ++i) {
      const int piece = base + i;
      if (!BeyondRiver(position.pieceSquare[piece], side)) continue;
      attackCount[side] += pieceTypeOf[piece] == CannonType ? 1 : 2;
    }
    for (int i = PawnBase; i < KnightBase; ++i) {
      if (BeyondRiver(position.pieceSquare[base + i], side)) ++attackCount[side];
    }
  }
  if (majors[Red] > majors[Black]) {
    attackCount[Red] += 2 * (majors[Red] - majors[Black]);
  } else {
    attackCount[Black] += 2 * (majors[Black] - majors[Red]);
  }
  for (Side side = Black; side <= Red; ++side) factors.attackLevel[side] = std::min(attackCount[side], attackLevelCap);
  return factors;
}

void PrepareEvaluation(Position& position) {
  position.tempoBonus = 0;
  std::fill(&position.pieceSquareTable[0][0], &position.pieceSquareTable[0][0] + 14 * 256, u8{0});
  std::fill(std::begin(position.threatBonus), std::end(position.threatBonus), 0);
  std::fill(std::begin(position.openCannonBonus), std::end(position.openCannonBonus), 0);
  std::fill(std::begin(position.screenedCannonBonus), std::end(position.screenedCannonBonus), 0);
  std::fill(&position.bottomCannonBonus[0][0], &position.bottomCannonBonus[0][0] + 2 * 16, 0);

  const BlendFactors factors = ComputeBlendFactors(position);
  const i32 phase = factors.phase;
  const i32 blackLevel = factors.attackLevel[Black];
  const i32 redLevel = factors.attackLevel[Red];
  position.tempoBonus = (4 * phase + 2) / fullPhase;

  const EvalBoards& b = evalBoards;
  auto& table = position.pieceSquareTable;
  constexpr int blackKind = 0;
  constexpr int redKind = 7;
  // Pawns of a side are valued by the side's own attack level, between the quiet and the
  // attacking boards; kings always use the attacking boards. The working values K and Q are
  // indexed by square as red sees the board.
  i32 attackBlend[256] = {};
  i32 quietBlend[256] = {};
  for (int sq = 0; sq < 256; ++sq) {
    if (!inBoard[sq]) continue;
    const int flipped = flipSquare(sq);
    attackBlend[sq] = Blend(b.pawnKingAttackOpening, b.pawnKingAttackEndgame, sq, phase);
    quietBlend[sq] = Blend(b.pawnKingQuietOpening, b.pawnKingQuietEndgame, sq, phase);
    const i32 knight = Blend(b.knightOpening, b.knightEndgame, sq, phase);
    const i32 rook = Blend(b.rookOpening, b.rookEndgame, sq, phase);
    const i32 cannon = Blend(b.cannonOpening, b.cannonEndgame, sq, phase);
    table[redKind + KingType][sq] = table[blackKind + KingType][flipped] = AsTableValue(attackBlend[sq]);
    table[redKind + KnightType][sq] = table[blackKind + KnightType][flipped] = AsTableValue(knight);
    table[redKind + RookType][sq] = table[blackKind + RookType][flipped] = AsTableValue(rook);
    table[redKind + CannonType][sq] = table[blackKind + CannonType][flipped] = AsTableValue(cannon);
  }

  for (int i = 0; i < 16; ++i) {
    // Full value with all material, half of it with bare kings.
    position.openCannonBonus[i] = openCannonBase[i] * (phase + fullPhase) / (2 * fullPhase);
    position.screenedCannonBonus[i] = screenedCannonBase[i];
  }

  // A side's defenders are valued by the opponent's attack level.
  position.threatBonus[Red] = 10 * blackLevel;
  position.threatBonus[Black] = 10 * redLevel;
  for (int sq = 0; sq < 256; ++sq) {
    if (!inBoard[sq]) continue;
    const int flipped = flipSquare(sq);
    const i32 redDefender = ByLevel(b.advisorBishopThreatened[sq], b.advisorBishopSafe[sq], blackLevel);
    const i32 blackDefender = ByLevel(b.advisorBishopThreatened[flipped], b.advisorBishopSafe[flipped], redLevel);
    table[redKind + AdvisorType][sq] = table[redKind + BishopType][sq] = AsTableValue(redDefender);
    table[blackKind + AdvisorType][sq] = table[blackKind + BishopType][sq] = AsTableValue(blackDefender);
    table[redKind + PawnType][sq] = AsTableValue(ByLevel(attackBlend[sq], quietBlend[sq], redLevel));
    table[blackKind + PawnType][sq] = AsTableValue(ByLevel(attackBlend[flipped], quietBlend[flipped], blackLevel));
  }

  for (int file = 0; file < 16; ++file) {
    position.bottomCannonBonus[Black][file] = bottomCannonBase[file] * blackLevel / attackLevelCap;
    position.bottomCannonBonus[Red][file] = bottomCannonBase[file] * redLevel / attackLevelCap;
  }

  // The baseline lowers a side's sum by 10 per attack level of its opponent; moves never change it.
  for (Side side = Black; side <= Red; ++side) {
    i32 sum = 80 - position.threatBonus[side];
    const int base = sidePieceBase(side);
    for (int piece = base; piece < base + 16; ++piece) {
      const int sq = position.pieceSquare[piece];
      if (sq != 0) sum += table[pieceKindOf[piece]][sq];
    }
    position.sideScore[side] = sum;
  }
}

}  // namespace zem
