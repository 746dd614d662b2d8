// Make and unmake keep sideScore equal to the sum that PrepareEvaluation computes from the
// root's tables, along any line of moves.
#include <gtest/gtest.h>

#include <random>

#include "tests/eval/eval_test_support.h"
#include "tests/eval/tree_walk.h"

namespace zem::testing {
namespace {

// The baseline and the values of every piece on the board, with the prepared tables.
i32 FreshSideScore(const Position& position, Side side) {
  i32 sum = 80 - position.threatBonus[side];
  for (int piece = sidePieceBase(side); piece < sidePieceBase(side) + 16; ++piece) {
    const int sq = position.pieceSquare[piece];
    if (sq != 0) sum += position.pieceSquareTable[pieceKindOf[piece]][sq];
  }
  return sum;
}

TEST(SideScore, PrepareEvaluationSumsTheBoard) {
  for (const char* fen : {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1",
                          "3ak1b2/4a4/4b4/p3R3p/2n6/2P6/P7P/4C4/4A4/2B1KAB2 b - - 0 1"}) {
    auto position = PreparedFen(fen);
    EXPECT_EQ(position->sideScore[Red], FreshSideScore(*position, Red)) << fen;
    EXPECT_EQ(position->sideScore[Black], FreshSideScore(*position, Black)) << fen;
  }
}

TEST(SideScore, KeptByMakeAndUnmake) {
  std::mt19937 random(99);
  for (const char* fen : {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1",
                          "r1bakab1r/9/1cn4c1/p1p1p1p1p/9/2P6/P3P1PnP/1C2C1N2/9/RNBAKAB1R w - - 0 1"}) {
    auto position = PreparedFen(fen);
    const i32 rootScore[2] = {position->sideScore[Black], position->sideScore[Red]};
    int checked = 0;
    for (int game = 0; game < 30; ++game) {
      RandomPlayout(*position, random, 150, [&](const Position& node) {
        ASSERT_EQ(node.sideScore[Red], FreshSideScore(node, Red));
        ASSERT_EQ(node.sideScore[Black], FreshSideScore(node, Black));
        ++checked;
      });
      ASSERT_EQ(position->sideScore[Black], rootScore[Black]);
      ASSERT_EQ(position->sideScore[Red], rootScore[Red]);
    }
    EXPECT_GT(checked, 500) << fen;
    // Every node of a small tree, unmake included.
    VisitTree(*position, 2, [&](const Position& node) {
      ASSERT_EQ(node.sideScore[Red], FreshSideScore(node, Red));
      ASSERT_EQ(node.sideScore[Black], FreshSideScore(node, Black));
    });
  }
}

}  // namespace
}  // namespace zem::testing
