// The lesser knowledge levels: material alone, and material with placement, which is the first
// stage of the classical evaluation.
#include <gtest/gtest.h>

#include <random>

#include "eval/knowledge.h"
#include "tests/eval/eval_test_support.h"
#include "tests/eval/tree_walk.h"

namespace zem::testing {
namespace {

// Checks the material and placement scores in three ways: against hand-computed sums, against the
// placement stage of the full evaluation, and against the same position with colours flipped. The
// last two walk random games from fixed seeds, so a failure can be repeated, and print the FEN
// where the scores differ.
struct MaterialCase {
  const char* pieces;
  Side toMove;
  i32 score;
};

// Scores are from the side to move: the same extra red rook is 200 for red and -200 for black. The
// last row sums to 235 - 200 = 35.
constexpr MaterialCase MaterialCases[] = {
    {"Ke0 ke9", Red, 0},
    {"Ke0 Ra0 ke9", Red, 200},
    {"Ke0 Ra0 ke9", Black, -200},
    {"Ke0 Nb0 Cb2 Pa3 Ad0 Bc0 ke9 re8", Red, 90 + 95 + 10 + 20 + 20 - 200},
};

TEST(Knowledge, MaterialTableOfCases) {
  for (const MaterialCase& c : MaterialCases) {
    EXPECT_EQ(MaterialEvaluation(*PreparedPieces(c.pieces, c.toMove)), c.score) << c.pieces;
  }
  EXPECT_EQ(MaterialEvaluation(*PreparedFen(StartFen)), 0);
}

TEST(Knowledge, PlacementIsTheClassicalFirstStage) {
  auto position = PreparedFen(StartFen);
  std::mt19937 random(12);
  for (int game = 0; game < 5; ++game) {
    RandomPlayout(*position, random, 100, [&](Position& p) {
      ASSERT_EQ(PlacementEvaluation(p), BreakDownEvaluation(p).placement) << fenOf(p);
    });
  }
}

TEST(Knowledge, LesserLevelsKnowNoColour) {
  auto position = PreparedFen(StartFen);
  auto fresh = NewPosition();
  auto flipped = NewPosition();
  std::mt19937 random(13);
  RandomPlayout(*position, random, 120, [&](Position& p) {
    // Both scored positions are built from p, which is itself left unscored.
    Reprepare(p, *fresh);
    ColourFlip(p, *flipped);
    ASSERT_EQ(MaterialEvaluation(*fresh), MaterialEvaluation(*flipped)) << fenOf(p);
    ASSERT_EQ(PlacementEvaluation(*fresh), PlacementEvaluation(*flipped)) << fenOf(p);
  });
}

}  // namespace
}  // namespace zem::testing
