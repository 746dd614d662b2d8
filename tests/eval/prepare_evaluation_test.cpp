#include <gtest/gtest.h>

#include "eval/eval_tables.h"
#include "tests/eval/eval_test_support.h"

namespace zem::testing {
namespace {

constexpr int BlackPawn = 0, BlackKnight = 1, BlackCannon = 2, BlackRook = 3, BlackAdvisor = 4, BlackBishop = 5,
              BlackKing = 6;
constexpr int RedPawn = 7, RedKnight = 8, RedCannon = 9, RedRook = 10, RedAdvisor = 11, RedBishop = 12, RedKing = 13;

TEST(PrepareEvaluation, StartPosition) {
  auto position = PreparedFen(StartFen);
  const BlendFactors factors = ComputeBlendFactors(*position);
  EXPECT_EQ(factors.materialWeight, 66);
  EXPECT_EQ(factors.phase, 66);
  EXPECT_EQ(factors.attackLevel[Black], 0);
  EXPECT_EQ(factors.attackLevel[Red], 0);
  EXPECT_EQ(position->tempoBonus, 4);
  EXPECT_EQ(position->threatBonus[Black], 0);
  EXPECT_EQ(position->threatBonus[Red], 0);
  EXPECT_EQ(position->sideScore[Black], 968);
  EXPECT_EQ(position->sideScore[Red], 968);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(position->openCannonBonus[i], openCannonBase[i]) << i;
    EXPECT_EQ(position->screenedCannonBonus[i], screenedCannonBase[i]) << i;
    EXPECT_EQ(position->bottomCannonBonus[Black][i], 0) << i;
    EXPECT_EQ(position->bottomCannonBonus[Red][i], 0) << i;
  }
  // The pieces of the start position as the worked sum names them.
  EXPECT_EQ(position->pieceSquareTable[RedRook][SquareNamed("a0")], 194);
  EXPECT_EQ(position->pieceSquareTable[RedKnight][SquareNamed("b0")], 85);
  EXPECT_EQ(position->pieceSquareTable[RedCannon][SquareNamed("b2")], 96);
  EXPECT_EQ(position->pieceSquareTable[RedAdvisor][SquareNamed("d0")], 20);
  EXPECT_EQ(position->pieceSquareTable[RedBishop][SquareNamed("c0")], 20);
  EXPECT_EQ(position->pieceSquareTable[RedKing][SquareNamed("e0")], 15);
  EXPECT_EQ(position->pieceSquareTable[RedPawn][SquareNamed("e3")], 15);
  EXPECT_EQ(position->pieceSquareTable[BlackPawn][SquareNamed("a6")], 7);
}

TEST(PrepareEvaluation, PhaseCurveAndTempo) {
  // Material weight against phase, as the concave curve gives it.
  const struct {
    const char* pieces;
    i32 weight, phase, tempo;
  } cases[] = {
      {"Ke0 ke9", 0, 0, 0},
      {"Ke0 Ra0 ke9", 6, 11, 0},
      {"Ke0 Ra0 Ri0 ke9", 12, 21, 1},
      {"Ke0 Ra0 Ri0 ke9 ra9", 18, 31, 1},
      {"Ke0 Ra0 Ri0 ke9 ra9 ri9", 24, 39, 2},
      {"Ke0 Ra0 Ri0 Nb0 ke9 ra9 ri9 nb9 ce7 Cb2 pa6", 37, 53, 3},
  };
  for (const auto& c : cases) {
    auto position = PreparedPieces(c.pieces);
    const BlendFactors factors = ComputeBlendFactors(*position);
    EXPECT_EQ(factors.materialWeight, c.weight) << c.pieces;
    EXPECT_EQ(factors.phase, c.phase) << c.pieces;
    EXPECT_EQ(position->tempoBonus, c.tempo) << c.pieces;
  }
}

TEST(PrepareEvaluation, BareKingsUseEndgameBoardsAndHalfOpenCannonBonus) {
  auto position = PreparedPieces("Ke0 ke9");
  EXPECT_EQ(ComputeBlendFactors(*position).phase, 0);
  EXPECT_EQ(position->tempoBonus, 0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(position->openCannonBonus[i], openCannonBase[i] / 2) << i;
  const EvalBoards& b = evalBoards;
  for (int sq = 0; sq < 256; ++sq) {
    EXPECT_EQ(position->pieceSquareTable[RedKnight][sq], b.knightEndgame[sq]) << sq;
    EXPECT_EQ(position->pieceSquareTable[RedRook][sq], b.rookEndgame[sq]) << sq;
    EXPECT_EQ(position->pieceSquareTable[RedCannon][sq], b.cannonEndgame[sq]) << sq;
    EXPECT_EQ(position->pieceSquareTable[RedKing][sq], b.pawnKingAttackEndgame[sq]) << sq;
    EXPECT_EQ(position->pieceSquareTable[RedPawn][sq], b.pawnKingQuietEndgame[sq]) << sq;
    EXPECT_EQ(position->pieceSquareTable[RedAdvisor][sq], b.advisorBishopSafe[sq]) << sq;
    if (!inBoard[sq]) continue;
    const int black = flipSquare(sq);
    EXPECT_EQ(position->pieceSquareTable[BlackKnight][black], b.knightEndgame[sq]) << sq;
    EXPECT_EQ(position->pieceSquareTable[BlackKing][black], b.pawnKingAttackEndgame[sq]) << sq;
    EXPECT_EQ(position->pieceSquareTable[BlackBishop][black], b.advisorBishopSafe[sq]) << sq;
  }
  EXPECT_EQ(position->sideScore[Red], 80 + 11);
  EXPECT_EQ(position->sideScore[Black], 80 + 11);
}

TEST(PrepareEvaluation, AttackLevels) {
  const struct {
    const char* pieces;
    i32 black, red;
  } cases[] = {
      // Both rooks and both knights across the river count 8; red's equal majors add no surplus.
      {"Ke0 Ra0 Ri0 Nb0 Nh0 ke9 ra3 ri3 nc3 ng3", 8, 0},
      // A pawn more across the river and a surplus of majors are lost to the cap.
      {"Ke0 Ra0 Ri0 Nb0 Nh0 ke9 ra3 ri3 nc3 ng3 pe3", 8, 0},
      {"Ke0 ke9 ra3 ri3 nc3 ng3", 8, 0},
      // Equal majors: no surplus to either side.
      {"Ke0 Ra0 ke9 ra9", 0, 0},
      // Red's extra knight: surplus 2 for red; black's extra cannon: 2 for black.
      {"Ke0 Ra0 Nb0 ke9 ra9", 0, 2},
      {"Ke0 Ra0 ke9 ra9 cb7", 2, 0},
      // Cannons and pawns count 1 across the river, knights and rooks 2; the river is crossed
      // for red on ranks 5..9, for black on ranks 0..4.
      {"Ke0 Cb5 Pa5 ke9 cb4 pc4", 2, 2},
      {"Ke0 Cb4 Pa4 ke9 cb5 pc5", 0, 0},
      {"Ke0 Ra5 Nb6 ke9 ra4 nb3", 4, 4},
      {"Ke0 Aa0 Bc5 ke9 ad9 bc4", 0, 0},
  };
  for (const auto& c : cases) {
    auto position = PreparedPieces(c.pieces);
    const BlendFactors factors = ComputeBlendFactors(*position);
    EXPECT_EQ(factors.attackLevel[Black], c.black) << c.pieces;
    EXPECT_EQ(factors.attackLevel[Red], c.red) << c.pieces;
    EXPECT_EQ(position->threatBonus[Red], 10 * c.black) << c.pieces;
    EXPECT_EQ(position->threatBonus[Black], 10 * c.red) << c.pieces;
    for (int file = 0; file < 16; ++file) {
      EXPECT_EQ(position->bottomCannonBonus[Black][file], bottomCannonBase[file] * c.black / 8);
      EXPECT_EQ(position->bottomCannonBonus[Red][file], bottomCannonBase[file] * c.red / 8);
    }
  }
}

// A pawn's value runs from the quiet board at its side's level 0 to the attacking board at
// level 8; a defender's from the safe board at the opponent's level 0 to 20 more at level 8.
TEST(PrepareEvaluation, AttackLevelBlends) {
  auto position = PreparedPieces("Ke0 Ra0 Ri0 Nb0 Nh0 ke9 ra3 ri3 nc3 ng3");
  const i32 phase = ComputeBlendFactors(*position).phase;
  auto blend = [phase](const SquareBoard& opening, const SquareBoard& endgame, int sq) {
    return (opening[sq] * phase + endgame[sq] * (66 - phase)) / 66;
  };
  const EvalBoards& b = evalBoards;
  for (int sq = 0; sq < 256; ++sq) {
    if (!inBoard[sq]) continue;
    const int black = flipSquare(sq);
    EXPECT_EQ(position->pieceSquareTable[BlackPawn][black],
              blend(b.pawnKingAttackOpening, b.pawnKingAttackEndgame, sq));
    EXPECT_EQ(position->pieceSquareTable[RedPawn][sq], blend(b.pawnKingQuietOpening, b.pawnKingQuietEndgame, sq));
    EXPECT_EQ(position->pieceSquareTable[RedAdvisor][sq], b.advisorBishopThreatened[sq]);
    EXPECT_EQ(position->pieceSquareTable[RedBishop][sq], b.advisorBishopThreatened[sq]);
    EXPECT_EQ(position->pieceSquareTable[BlackAdvisor][black], b.advisorBishopSafe[sq]);
  }
  // The baseline: 80 less 10 per level of the opponent.
  EXPECT_EQ(position->sideScore[Red] - position->pieceSquareTable[RedKing][SquareNamed("e0")] -
                2 * position->pieceSquareTable[RedRook][SquareNamed("a0")] -
                2 * position->pieceSquareTable[RedKnight][SquareNamed("b0")],
            80 - 80);
}

// With equal attack levels every kind of either side is worth the same on half-turned squares.
TEST(PrepareEvaluation, SidesAgreeThroughTheHalfTurn) {
  for (const char* pieces : {"Ke0 ke9", "Ke0 Ra5 Nb6 ke9 ra4 nb3", "Ke0 Ra0 Ri0 Nb0 Cb2 Pa6 ke9 ra9 ri9 nb9 ce7 pc3"}) {
    auto position = PreparedPieces(pieces);
    const BlendFactors factors = ComputeBlendFactors(*position);
    ASSERT_EQ(factors.attackLevel[Black], factors.attackLevel[Red]) << pieces;
    for (int kind = 0; kind < 7; ++kind) {
      for (int sq = 0; sq < 256; ++sq) {
        if (!inBoard[sq]) continue;
        EXPECT_EQ(position->pieceSquareTable[kind][flipSquare(sq)], position->pieceSquareTable[kind + 7][sq])
            << pieces << " kind " << kind << " square " << sq;
      }
    }
  }
}

TEST(EvalTables, ThreatenedDefendersAreWorthTwentyMore) {
  const EvalBoards& b = evalBoards;
  int defenderSquares = 0;
  for (int sq = 0; sq < 256; ++sq) {
    if (b.advisorBishopSafe[sq] == 0) {
      EXPECT_EQ(b.advisorBishopThreatened[sq], 0) << sq;
      continue;
    }
    ++defenderSquares;
    EXPECT_EQ(b.advisorBishopThreatened[sq], b.advisorBishopSafe[sq] + 20) << sq;
  }
  // Five advisor points and seven bishop points on red's side.
  EXPECT_EQ(defenderSquares, 12);
}

TEST(EvalTables, BoardsAreLeftRightSymmetricAndZeroOffTheBoard) {
  const EvalBoards& b = evalBoards;
  const SquareBoard* boards[] = {&b.pawnKingAttackOpening, &b.pawnKingAttackEndgame, &b.pawnKingQuietOpening,
                                 &b.pawnKingQuietEndgame,  &b.advisorBishopSafe,     &b.advisorBishopThreatened,
                                 &b.knightOpening,         &b.knightEndgame,         &b.rookOpening,
                                 &b.rookEndgame,           &b.cannonOpening,         &b.cannonEndgame};
  for (const SquareBoard* board : boards) {
    for (int sq = 0; sq < 256; ++sq) {
      if (!inBoard[sq]) {
        EXPECT_EQ((*board)[sq], 0) << sq;
      } else {
        EXPECT_EQ((*board)[sq], (*board)[mirrorSquare[sq]]) << sq;
      }
    }
  }
  // Spot checks of the layout: rank 3 is black's back rank, file a the first column.
  EXPECT_EQ(b.rookOpening[SquareNamed("e8")], 233);
  EXPECT_EQ(b.knightOpening[SquareNamed("e1")], 78);
  EXPECT_EQ(b.cannonOpening[SquareNamed("a9")], 100);
  EXPECT_EQ(b.pawnKingAttackEndgame[SquareNamed("e8")], 100);
}

}  // namespace
}  // namespace zem::testing
