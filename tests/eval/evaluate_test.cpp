#include <gtest/gtest.h>

#include "tests/eval/eval_test_support.h"

namespace zem::testing {
namespace {

TEST(Evaluate, StartPositionStages) {
  auto position = PreparedFen(StartFen);
  const EvalBreakdown breakdown = BreakDownEvaluation(*position);
  EXPECT_EQ(breakdown.placement, 968 - 968 + 4);
  for (Side side = Black; side <= Red; ++side) {
    EXPECT_EQ(breakdown.palace[side], 0);
    EXPECT_EQ(breakdown.pins[side], 0);
    EXPECT_EQ(breakdown.rookMobility[side], 4);
    EXPECT_EQ(breakdown.knightMobility[side], -10);
  }
  EXPECT_EQ(breakdown.total, 4);
  EXPECT_EQ(Evaluate(*position, -30000, 30000), 4);
}

// An early exit answers with the bound v + margin or v - margin itself.
TEST(Evaluate, LazyExitsReturnTheBound) {
  auto position = PreparedFen(StartFen);
  const struct {
    i32 alpha, beta, expected;
  } cases[] = {
      {200, 30000, 164},     // 4 + 160 <= 200 after material
      {-30000, -200, -156},  // 4 - 160 >= -200
      {164, 30000, 164},     // the test includes equality
      {100, 30000, 84},      // passes the first test, cut by the smaller margin of stage 2
      {84, 30000, 84},       // stage 2: 4 + 80 <= 84
      {44, 30000, 44},       // stage 3: 4 + 40 <= 44
      {24, 30000, 24},       // stage 4: 4 + 20 <= 24
      {23, 30000, 4},
      {-30000, -16, -16},  // stage 4: 4 - 20 >= -16
      {3, 5, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Evaluate(*position, c.alpha, c.beta), c.expected) << c.alpha << " " << c.beta;
  }
}

// Half the rook mobility difference, rounded toward minus infinity: -1 costs 1, +1 gains 0.
TEST(Evaluate, RookMobilityHalvingRoundsDown) {
  for (Side toMove : {Red, Black}) {
    // Red's rook reaches 11 empty squares, black's 12.
    auto position = PreparedPieces("Kd0 Ra0 ke9 ri9", toMove);
    const EvalBreakdown breakdown = BreakDownEvaluation(*position);
    ASSERT_EQ(breakdown.rookMobility[Red], 11);
    ASSERT_EQ(breakdown.rookMobility[Black], 12);
    for (Side side = Black; side <= Red; ++side) {
      ASSERT_EQ(breakdown.palace[side], 0);
      ASSERT_EQ(breakdown.pins[side], 0);
      ASSERT_EQ(breakdown.knightMobility[side], 0);
    }
    EXPECT_EQ(breakdown.total - breakdown.placement, toMove == Red ? -1 : 0);
  }
}

// The full score adds the side to move's terms and subtracts the opponent's.
TEST(Evaluate, FullScoreIsTheSumOfTheStages) {
  for (const char* fen : {"r1bakab1r/9/1cn4c1/p1p1p1p1p/9/2P6/P3P1PnP/1C2C1N2/9/RNBAKAB1R w - - 0 1",
                          "3ak1b2/4a4/4b4/p3R3p/2n6/2P6/P7P/4C4/4A4/2B1KAB2 b - - 0 1",
                          "4kab2/4a4/4b4/9/4c4/9/4P4/4N4/R3A4/3AK4 w - - 0 1"}) {
    auto position = PreparedFen(fen);
    const EvalBreakdown b = BreakDownEvaluation(*position);
    const Side s = position->side();
    const Side o = opponentOf(s);
    const i32 sum = b.placement + b.palace[s] - b.palace[o] + b.pins[s] - b.pins[o] +
                    ((b.rookMobility[s] - b.rookMobility[o]) >> 1) + b.knightMobility[s] - b.knightMobility[o];
    EXPECT_EQ(b.total, sum) << fen;
    EXPECT_EQ(Evaluate(*position, -30000, 30000), sum) << fen;
  }
}

}  // namespace
}  // namespace zem::testing
