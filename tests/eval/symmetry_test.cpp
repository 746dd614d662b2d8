// The evaluation knows no colour and no side of the board: a position scores the same as its
// colour-flipped half-turn with the other side to move, and as its left-right mirror.
#include <gtest/gtest.h>

#include <random>

#include "tests/eval/eval_test_support.h"
#include "tests/eval/tree_walk.h"

namespace zem::testing {
namespace {

const char* const symmetryRoots[] = {
    "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1",
    "r1bakab1r/9/1cn4c1/p1p1p1p1p/9/2P6/P3P1PnP/1C2C1N2/9/RNBAKAB1R w - - 0 1",
    "3ak1b2/4a4/4b4/p3R3p/2n6/2P6/P7P/4C4/4A4/2B1KAB2 b - - 0 1",
    "2bak4/4a4/4b1n2/p3p1R1p/2c6/6P2/P3P3P/2N1C4/4A4/2BAK1B2 w - - 0 1",
};

struct SymmetryChecker {
  std::unique_ptr<Position> fresh = NewPosition();
  std::unique_ptr<Position> image = NewPosition();
  int checked = 0;

  void operator()(const Position& node) {
    Reprepare(node, *fresh);
    const i32 score = FullScore(*fresh);
    ColourFlip(node, *image);
    ASSERT_EQ(FullScore(*image), score) << "colour flip, node " << checked;
    Mirror(node, *image);
    ASSERT_EQ(FullScore(*image), score) << "mirror, node " << checked;
    ++checked;
  }
};

TEST(EvaluationSymmetry, NodesOfPerftTrees) {
  SymmetryChecker check;
  for (const char* fen : symmetryRoots) {
    auto root = NewPosition();
    root->loadFen(fen);
    VisitTree(*root, 2, [&](const Position& node) { check(node); });
  }
  EXPECT_GT(check.checked, 4000);
}

TEST(EvaluationSymmetry, RandomPlayouts) {
  SymmetryChecker check;
  std::mt19937 random(20240601);
  for (const char* fen : symmetryRoots) {
    auto root = NewPosition();
    root->loadFen(fen);
    for (int game = 0; game < 20; ++game) {
      RandomPlayout(*root, random, 120, [&](const Position& node) { check(node); });
    }
  }
  EXPECT_GT(check.checked, 1000);
}

bool MapsOntoItselfUnderColourFlip(const Position& position) {
  for (int sq = 0; sq < 256; ++sq) {
    if (!inBoard[sq]) continue;
    const int piece = position.board[sq];
    const int image = position.board[flipSquare(sq)];
    if ((piece == 0) != (image == 0)) return false;
    if (piece != 0 && (pieceTypeOf[piece] != pieceTypeOf[image] || pieceSideOf[piece] == pieceSideOf[image])) {
      return false;
    }
  }
  return true;
}

// Black answers every red move with its half-turned twin, so the board keeps mapping onto
// itself; every stage difference is then 0 and the score is the tempo bonus for either side.
TEST(EvaluationSymmetry, SelfSymmetricBoardsScoreTheTempoBonus) {
  auto position = NewPosition();
  auto scored = NewPosition();
  std::mt19937 random(7);
  int checked = 0;
  for (int game = 0; game < 40; ++game) {
    position->loadFen(StartFen);
    for (int ply = 0; ply < 60; ++ply) {
      ASSERT_TRUE(MapsOntoItselfUnderColourFlip(*position));
      for (Side toMove : {Red, Black}) {
        PlaceImage(
            *position, *scored, toMove, [](int sq) { return sq; }, [](int piece) { return piece; });
        EXPECT_EQ(FullScore(*scored), scored->tempoBonus);
        ++checked;
      }
      Move moves[MaxMoveEntries];
      const int count = generateLegalMoves(*position, moves);
      if (count == 0) break;
      const Move move = moves[std::uniform_int_distribution<int>(0, count - 1)(random)];
      position->makeMove(move);
      const Move twin = squaresToMove(flipSquare(fromSquare(move)), flipSquare(toSquare(move)));
      if (!position->isValidMove(twin) || !position->makeMove(twin) || !MapsOntoItselfUnderColourFlip(*position)) {
        break;
      }
    }
  }
  EXPECT_GT(checked, 500);
}

}  // namespace
}  // namespace zem::testing
