#include <gtest/gtest.h>

#include "board/position.h"
#include "tests/board/board_test_support.h"

namespace zem {
namespace {

using testing::loadedPosition;

struct ValidCase {
  const char* fen;
  const char* move;
  bool valid;
};

class ValidMoves : public ::testing::TestWithParam<ValidCase> {};

TEST_P(ValidMoves, PseudoLegality) {
  auto pos = loadedPosition(GetParam().fen);
  EXPECT_EQ(pos->isValidMove(textToMove(GetParam().move)), GetParam().valid) << GetParam().move;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValidMoves,
    ::testing::Values(ValidCase{StartFen.data(), "h2e2", true},
                      ValidCase{StartFen.data(), "h2h9", true},   // cannon capture over the black cannon
                      ValidCase{StartFen.data(), "h2h8", false},  // empty square behind a piece
                      ValidCase{StartFen.data(), "h2h7", false},  // cannon capture needs a screen
                      ValidCase{StartFen.data(), "a0a2", true},
                      ValidCase{StartFen.data(), "a0a4", false},  // rook through its own pawn
                      ValidCase{StartFen.data(), "b0c2", true},
                      ValidCase{StartFen.data(), "b0d1", false},  // knight leg blocked by the bishop
                      ValidCase{StartFen.data(), "c0e2", true}, ValidCase{StartFen.data(), "d0e1", true},
                      ValidCase{StartFen.data(), "d0c1", false},  // advisor leaving the palace
                      ValidCase{StartFen.data(), "e0e1", true}, ValidCase{StartFen.data(), "e0d0", false},  // own piece
                      ValidCase{StartFen.data(), "a3a4", true},
                      ValidCase{StartFen.data(), "a3b3", false},  // no sideways step before the river
                      ValidCase{StartFen.data(), "h9g7", false},  // black piece, red to move
                      ValidCase{"4k4/9/9/9/9/9/9/4B4/9/3K5 w", "e2c4", true},
                      ValidCase{"4k4/9/9/9/9/2B6/9/9/9/3K5 w", "c4e6", false},    // bishop across the river
                      ValidCase{"4k4/9/9/9/9/9/3N5/4B4/9/3K5 w", "e2c4", false},  // eye occupied
                      ValidCase{"4k4/9/9/4P4/9/9/9/9/9/3K5 w", "e6d6", true},     // crossed pawn sideways
                      ValidCase{"4k4/9/9/4P4/9/9/9/9/9/3K5 w", "e6e5", false},    // never backwards
                      ValidCase{"4k4/9/9/4P4/9/9/9/9/9/3K5 w", "e6e7", true},
                      ValidCase{"4k4/9/9/9/9/9/9/9/9/3K5 w", "d0d2", false},    // king steps one square
                      ValidCase{"4k4/9/9/9/9/9/9/9/9/3K5 w", "d0c0", false}));  // king leaving the palace

// Moves from a book file may name squares off the board; the piece tests alone would accept
// knight, bishop and pawn steps there, since every square outside is empty.
TEST(ValidMove, SquaresOffTheBoardAreRefused) {
  const char* board = "4k3P/9/9/9/9/9/9/9/9/1NBK2B1p";
  auto pos = loadedPosition(std::string(board) + " w");
  const int knight = squareAt(12, 4);
  const int bishop = squareAt(12, 5);
  const int pawn = squareAt(3, 11);
  EXPECT_TRUE(pos->isValidMove(squaresToMove(knight, knight - 31)));
  EXPECT_FALSE(pos->isValidMove(squaresToMove(knight, knight + 31)));
  EXPECT_FALSE(pos->isValidMove(squaresToMove(bishop, bishop + 30)));
  EXPECT_TRUE(pos->isValidMove(squaresToMove(pawn, pawn - 1)));
  EXPECT_FALSE(pos->isValidMove(squaresToMove(pawn, pawn + 1)));
  EXPECT_FALSE(pos->isValidMove(squaresToMove(pawn, pawn - 16)));
  EXPECT_FALSE(pos->isValidMove(squaresToMove(0, 16)));
  auto black = loadedPosition(std::string(board) + " b");
  const int blackPawn = squareAt(12, 11);
  EXPECT_TRUE(black->isValidMove(squaresToMove(blackPawn, blackPawn - 1)));
  EXPECT_FALSE(black->isValidMove(squaresToMove(blackPawn, blackPawn + 1)));
  EXPECT_FALSE(black->isValidMove(squaresToMove(blackPawn, blackPawn + 16)));
}

TEST(Check, StartPositionHasNoCheck) {
  auto pos = loadedPosition(StartFen);
  EXPECT_FALSE(pos->isInCheck(Red));
  EXPECT_FALSE(pos->isInCheck(Black));
  EXPECT_EQ(pos->findKingCapture(Red), NoMove);
}

TEST(Check, FacingKings) {
  auto pos = loadedPosition("4k4/9/9/9/9/9/9/9/9/4K4 w");
  EXPECT_TRUE(pos->isInCheck(Red));
  EXPECT_TRUE(pos->isInCheck(Black));
  CheckInfo info;
  pos->collectCheckers(Red, info);
  EXPECT_EQ(info.checkerCount, 0);
  EXPECT_EQ(pos->findKingCapture(Red), squaresToMove(squareAt(3, 7), squareAt(12, 7)));
  EXPECT_TRUE(pos->isAttackedBy(Black, squareAt(12, 7)));
}

TEST(Check, KnightLegBlocksTheCheck) {
  auto open = loadedPosition("4k4/9/3N5/9/9/9/9/9/9/3K5 b");
  auto blocked = loadedPosition("4k4/3r5/3N5/9/9/9/9/9/9/3K5 b");
  EXPECT_TRUE(open->isInCheck(Black));
  EXPECT_FALSE(blocked->isInCheck(Black));
  EXPECT_TRUE(loadedPosition("4k4/9/3N5/9/9/9/9/9/9/3K5 w")->isValidMove(textToMove("d7e9")));
  EXPECT_FALSE(loadedPosition("4k4/3r5/3N5/9/9/9/9/9/9/3K5 w")->isValidMove(textToMove("d7e9")));
  CheckInfo info;
  open->collectCheckers(Black, info);
  ASSERT_EQ(info.checkerCount, 1);
  EXPECT_EQ(info.checkers[0], squareAt(5, 6));
  EXPECT_EQ(info.knightLeg[0], squareAt(4, 6));
  EXPECT_EQ(info.knightLeg[1], -1);
}

TEST(Check, CheckersInTheirOrder) {
  // A pawn in front of the king and a knight; the rook behind the pawn gives no check.
  auto pos = loadedPosition("3k5/3P5/2N6/9/3R5/9/9/9/9/4K4 b");
  CheckInfo info;
  pos->collectCheckers(Black, info);
  ASSERT_EQ(info.checkerCount, 2);
  EXPECT_EQ(info.checkers[0], squareAt(4, 6));  // pawn in front
  EXPECT_EQ(info.checkers[1], squareAt(5, 5));  // knight
  EXPECT_EQ(pos->findKingCapture(Black), squaresToMove(squareAt(5, 5), squareAt(3, 6)));
}

TEST(Defence, PiecesThatCouldCaptureOnASquare) {
  auto pos = loadedPosition("3k5/9/2c2r3/9/9/9/2P6/9/9/3K5 w");
  const int cannon = squareAt(5, 5);
  EXPECT_TRUE(pos->isDefendedBy(Black, cannon));  // the rook
  EXPECT_FALSE(pos->isDefendedByIgnoring(Black, cannon, squareAt(5, 8)));
  // A red pawn at home attacks sideways in the attack test but cannot capture there.
  const int beside = squareAt(9, 6);
  EXPECT_TRUE(pos->isAttackedBy(Red, beside));
  EXPECT_FALSE(pos->isDefendedBy(Red, beside));
  EXPECT_TRUE(pos->isDefendedBy(Red, squareAt(8, 5)));
  // Without the opposing king nothing is attacked.
  auto kingless = loadedPosition("9/9/9/9/9/9/2P6/9/9/3K5 w");
  EXPECT_FALSE(kingless->isAttackedBy(Red, beside));
}

TEST(Defence, IgnoredSquareStillBlocksLines) {
  auto pos = loadedPosition("3k5/9/2c2r1r1/9/9/9/9/9/9/3K5 w");
  EXPECT_FALSE(pos->isDefendedByIgnoring(Black, squareAt(5, 5), squareAt(5, 8)));
}

TEST(Defence, OwnHalfPiecesDoNotReachAcrossTheRiver) {
  // A red advisor and bishop next to a square in black's half do not defend it.
  // A red bishop at the river does not defend the square its step across would reach.
  auto pos = loadedPosition("3k5/9/9/9/9/2B6/9/9/9/3K5 w");
  EXPECT_FALSE(pos->isDefendedBy(Red, squareAt(6, 3)));
  EXPECT_TRUE(pos->isDefendedBy(Red, squareAt(10, 7)));
}

struct ChaseCase {
  const char* fen;
  const char* move;
  PieceType chased;
};

class Chases : public ::testing::TestWithParam<ChaseCase> {};

TEST_P(Chases, MoveStatusAndChasedPiece) {
  auto pos = loadedPosition(GetParam().fen);
  const Move m = textToMove(GetParam().move);
  ASSERT_TRUE(pos->makeMove(m));
  EXPECT_EQ(pos->findChasedPiece(m), GetParam().chased);
  EXPECT_EQ(pos->lastEntry().status, GetParam().chased == NoPieceType ? StatusNone : StatusChase);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Chases,
    ::testing::Values(ChaseCase{"4k4/9/2c6/9/9/9/N8/9/9/3K5 w", "a3b5", CannonType},     // undefended
                      ChaseCase{"4k4/9/2c2r3/9/9/9/N8/9/9/3K5 w", "a3b5", NoPieceType},  // defended
                      ChaseCase{"4k4/9/9/3r5/9/9/N8/9/9/5K3 w", "a3b5", RookType},
                      ChaseCase{"4k4/9/9/3r3r1/9/9/N8/9/9/5K3 w", "a3b5", RookType},  // defended rook
                      ChaseCase{"4k4/9/9/1n7/9/9/9/9/9/R2K5 w", "a0a6", KnightType},  // rook on a knight
                      ChaseCase{"4k4/9/9/1n7/9/9/9/9/9/R2K5 w", "a0a3", NoPieceType},
                      ChaseCase{"4k4/9/9/9/9/p8/9/9/9/R2K5 w", "a0a1", NoPieceType},  // along the line
                      ChaseCase{"4k4/9/9/9/9/9/9/9/C8/3K4p w", "a1a0", PawnType}));   // cannon over a pawn

TEST(Chases, ACaptureIsNeverAChase) {
  // The knight takes a rook and then attacks an undefended cannon.
  auto pos = loadedPosition("4k4/9/2c6/9/1r7/9/N8/9/9/3K5 w");
  ASSERT_TRUE(pos->makeMove(textToMove("a3b5")));
  EXPECT_EQ(pos->lastEntry().captured, 25);
  EXPECT_EQ(pos->lastEntry().status, StatusNone);
}

}  // namespace
}  // namespace zem
