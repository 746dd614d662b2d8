/*
 * Checks the precomputed board tables against values worked out by hand. A square is 16 * row +
 * column, with rows 3 to 12 from Black's back rank down to Red's and columns 3 to 11, so 0 is off
 * the board and can end a step list. Slide tables are indexed by a place on the line and the
 * occupancy bits of that line, both counted from 0. The tables are built once, before the first
 * test reads them.
 */
#include "board/tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace zem {
namespace {

class Tables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(buildTables()); }
};

std::vector<int> listed(const u8* list) {
  std::vector<int> v;
  for (int j = 0; list[j] != 0; ++j) v.push_back(list[j]);
  return v;
}

// Place 4 is column 7. With no piece on the line, the first, second and third fields all hold the
// slider's own column, which stands for "none". The quiet mask is all nine bits less the slider's
// bit 4.
TEST_F(Tables, EmptyRankSlideFromTheMiddle) {
  const SlideSquares& s = rankSlide[4][0];
  EXPECT_EQ(s.farEmptyPlus, 11);
  EXPECT_EQ(s.farEmptyMinus, 3);
  for (u8 b : {s.firstPlus, s.firstMinus, s.secondPlus, s.secondMinus, s.thirdPlus, s.thirdMinus}) EXPECT_EQ(b, 7);
  const SlideMasks& m = rankSlideMask[4][0];
  EXPECT_EQ(m.quietMask, 511 - 16);
  EXPECT_EQ(m.rookCaptureMask, 0);
  EXPECT_EQ(m.cannonCaptureMask, 0);
  EXPECT_EQ(m.thirdMask, 0);
}

// The slider stands on column 3 with a neighbour on column 4, so it has no quiet move and
// farEmptyPlus stays 3. Bits 1, 3 and 5 are the first, second and third pieces met; bit 8 is a
// fourth and appears in no field. A rook takes the first piece, a cannon the second, over one
// screen.
TEST_F(Tables, RankSlideOverSeveralPieces) {
  const int p = (1 << 1) | (1 << 3) | (1 << 5) | (1 << 8);
  const SlideSquares& s = rankSlide[0][p];
  EXPECT_EQ(s.farEmptyPlus, 3);
  EXPECT_EQ(s.firstPlus, 4);
  EXPECT_EQ(s.secondPlus, 6);
  EXPECT_EQ(s.thirdPlus, 8);
  for (u8 b : {s.farEmptyMinus, s.firstMinus, s.secondMinus, s.thirdMinus}) EXPECT_EQ(b, 3);
  const SlideMasks& m = rankSlideMask[0][p];
  EXPECT_EQ(m.quietMask, 0);
  EXPECT_EQ(m.rookCaptureMask, 1 << 1);
  EXPECT_EQ(m.cannonCaptureMask, 1 << 3);
  EXPECT_EQ(m.thirdMask, 1 << 5);
}

TEST_F(Tables, FileSlideUsesRankCoordinates) {
  // Rank 7 (index 4) with pieces on ranks 3 and 12: open both ways to the neighbours.
  const int p = 1 | (1 << 9);
  const SlideSquares& s = fileSlide[4][p];
  // File entries are row * 16, so adding the column gives a square. The masks stay in line bits,
  // which is why the rook mask can equal p.
  EXPECT_EQ(s.farEmptyPlus, 11 * 16);
  EXPECT_EQ(s.farEmptyMinus, 4 * 16);
  EXPECT_EQ(s.firstPlus, 12 * 16);
  EXPECT_EQ(s.firstMinus, 3 * 16);
  EXPECT_EQ(s.secondPlus, 7 * 16);
  EXPECT_EQ(fileSlideMask[4][p].rookCaptureMask, p);
}

TEST_F(Tables, StepLists) {
  // Legs run parallel to the targets: the jump to (4, 5) is blocked from (3, 4), the one to (5, 4)
  // from (4, 3).
  EXPECT_EQ(listed(knightMoves[squareAt(3, 3)]), (std::vector<int>{squareAt(4, 5), squareAt(5, 4)}));
  EXPECT_EQ(knightLegs[squareAt(3, 3)][0], squareAt(3, 4));
  EXPECT_EQ(knightLegs[squareAt(3, 3)][1], squareAt(4, 3));
  // Row 7 is the last row of Black's half, so the two steps across the river are left out.
  EXPECT_EQ(listed(bishopMoves[squareAt(7, 5)]), (std::vector<int>{squareAt(5, 3), squareAt(5, 7)}));
  EXPECT_EQ(bishopEyes[squareAt(7, 5)][0], squareAt(6, 4));
  // A pawn on the far back row has only its sideways steps. A red pawn on row 10 has not crossed
  // the river and only advances; on row 7 it has, and gains both sides.
  EXPECT_EQ(listed(pawnMoves[Black][squareAt(12, 7)]), (std::vector<int>{squareAt(12, 6), squareAt(12, 8)}));
  EXPECT_EQ(listed(pawnMoves[Red][squareAt(10, 7)]), (std::vector<int>{squareAt(9, 7)}));
  EXPECT_EQ(listed(pawnMoves[Red][squareAt(7, 7)]), (std::vector<int>{squareAt(6, 7), squareAt(7, 6), squareAt(7, 8)}));
  EXPECT_EQ(listed(kingMoves[squareAt(11, 7)]).size(), 4u);
  EXPECT_EQ(listed(kingMoves[squareAt(12, 6)]), (std::vector<int>{squareAt(11, 6), squareAt(12, 7)}));
  EXPECT_EQ(listed(advisorMoves[squareAt(4, 7)]).size(), 4u);
  EXPECT_EQ(listed(advisorMoves[squareAt(3, 6)]), (std::vector<int>{squareAt(4, 7)}));
  // Squares off the board have empty lists.
  EXPECT_EQ(knightMoves[0][0], 0);
  EXPECT_EQ(kingMoves[squareAt(2, 7)][0], 0);
}

// The argument is a difference of two squares. 16 is one row, -15 one diagonal step and 34 two
// diagonal steps; 32 fits none of them and gives 0. The knight jump -33 goes two rows up and one
// column left, so its leg is one row up, -16.
TEST_F(Tables, ConstantSpanTables) {
  EXPECT_EQ(moveSpan(16), 1);
  EXPECT_EQ(moveSpan(-15), 2);
  EXPECT_EQ(moveSpan(34), 3);
  EXPECT_EQ(moveSpan(32), 0);
  EXPECT_EQ(knightLegOffset(-33), -16);
  EXPECT_EQ(knightLegOffset(14), -1);
  EXPECT_EQ(knightLegOffset(17), 0);
  EXPECT_EQ(lineStep(-144), -16);
  EXPECT_EQ(lineStep(5), 1);
  EXPECT_EQ(lineStep(17), 0);
  int playing = 0;
  int palace = 0;
  for (int s = 0; s < 256; ++s) {
    playing += inBoard[s];
    palace += inPalace[s];
    if (inBoard[s]) {
      EXPECT_EQ(mirrorSquare[mirrorSquare[s]], s);
    }
  }
  // Ten rows of nine squares, and two palaces of nine.
  EXPECT_EQ(playing, 90);
  EXPECT_EQ(palace, 18);
  EXPECT_EQ(mirrorSquare[squareAt(10, 10)], squareAt(10, 4));
}

TEST_F(Tables, ZobristValuesAreDistinctAndStartFromTheZeroSeed) {
  EXPECT_EQ(zobristValues[0], 0x9D39247E33776D41ull);
  EXPECT_EQ(zobristValues[1], 0x2AF7398005AAA5C7ull);
  std::vector<u64> v(zobristValues, zobristValues + ZobristValueCount);
  std::sort(v.begin(), v.end());
  EXPECT_EQ(std::adjacent_find(v.begin(), v.end()), v.end());
  // The values lie in one array: the side key at 0, piece keys from 1 to 3584, two side locks at
  // 3585 and 3586, then the piece locks in pairs, two for each piece and square.
  EXPECT_EQ(sideKey(), zobristValues[0]);
  EXPECT_EQ(pieceKey(2, 100), zobristValues[1 + 2 * 256 + 100]);
  EXPECT_EQ(sideLock(1), zobristValues[3586]);
  EXPECT_EQ(pieceLock(13, 255, 1), zobristValues[3587 + 2 * (13 * 256 + 255) + 1]);
}

TEST_F(Tables, MaterialBitsOfPawnsFollowTheirAdvance) {
  // A pawn's bit is its number within the side plus a multiple of five chosen by its row. Pawn 16
  // is number 0 and shows the offsets 5, 15, 10 and 0; pawn 36 is number 4 and on its own back row
  // keeps bit 4.
  EXPECT_EQ(pieceBitIndex[16][squareAt(6, 3)], 5);
  EXPECT_EQ(pieceBitIndex[16][squareAt(9, 3)], 15);
  EXPECT_EQ(pieceBitIndex[16][squareAt(11, 3)], 10);
  EXPECT_EQ(pieceBitIndex[16][squareAt(12, 3)], 0);
  EXPECT_EQ(pieceBitIndex[36][squareAt(3, 3)], 4);
  EXPECT_EQ(pieceBitIndex[21][squareAt(3, 4)], 20);
  EXPECT_EQ(pieceBitIndex[40][squareAt(3, 4)], 23);
  EXPECT_EQ(pieceBitIndex[42][squareAt(3, 4)], 25);
  EXPECT_EQ(pieceBitIndex[46][squareAt(3, 4)], 27);
  EXPECT_EQ(pieceBitIndex[43][squareAt(3, 4)], 28);
  EXPECT_EQ(pieceBitIndex[47][squareAt(3, 4)], 30);
  // No two pieces of a side share a bit on any pair of squares.
  for (int side = 0; side < 2; ++side) {
    for (int s = 0; s < 256; ++s) {
      u32 seen = 0;
      for (int i = 0; i < 16; ++i) {
        // Ids 16 to 31 belong to side 0 and 32 to 47 to side 1. Squares off the board are checked
        // too.
        const u32 bit = 1u << pieceBitIndex[16 * (side + 1) + i][s];
        EXPECT_EQ(seen & bit, 0u);
        seen |= bit;
      }
    }
  }
}

TEST_F(Tables, BitCountAndSquareBits) {
  EXPECT_EQ(bitCount[0], 0);
  EXPECT_EQ(bitCount[0xFFFF], 16);
  EXPECT_EQ(bitCount[0x8421], 4);
  EXPECT_EQ(squareRankBit[squareAt(7, 11)], 1 << 8);
  EXPECT_EQ(squareFileBit[squareAt(12, 3)], 1 << 9);
  // A square off the board has no bit, so it adds nothing to an occupancy.
  EXPECT_EQ(squareRankBit[squareAt(2, 5)], 0);
}

}  // namespace
}  // namespace zem
