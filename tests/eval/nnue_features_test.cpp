// The engine's network score is the one the network's definition gives, and that definition is
// colour-symmetric: a position and its colour-flipped half-turn score alike.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "eval/nnue/evaluate_network.h"
#include "eval/nnue/features.h"
#include "tests/eval/eval_test_support.h"
#include "tests/eval/nnue_test_support.h"
#include "tests/eval/tree_walk.h"

namespace zem::testing {
namespace {

struct FeatureCase {
  const char* square;
  int piece;
  Side perspective;
  int feature;
};

// Red pieces are 32..47 and black 16..31; 47 and 31 are the kings, 41 a red rook, 16 a black
// pawn.
constexpr FeatureCase FeatureCases[] = {
    {"a0", 41, Red, (0 * 7 + 4) * 90 + 0},        // red's own chariot in red's corner
    {"a0", 41, Black, (1 * 7 + 4) * 90 + 89},     // the same seen by black, turned half round
    {"e0", 47, Red, 4},                           // red's king
    {"e0", 47, Black, 7 * 90 + 85},
    {"e9", 31, Black, 4},                         // black's king reads as red's does for red
    {"e9", 31, Red, 7 * 90 + 85},
    {"i9", 16, Red, (1 * 7 + 6) * 90 + 89},       // a black pawn on red's far corner
    {"c3", 16, Black, (0 * 7 + 6) * 90 + 89 - 29},
};

TEST(NetworkFeatures, TableOfCases) {
  for (const FeatureCase& c : FeatureCases) {
    EXPECT_EQ(nnue::FeatureIndex(c.perspective, c.piece, SquareNamed(c.square)), c.feature)
        << c.square << " piece " << c.piece;
  }
}

TEST(NetworkFeatures, EveryPieceOnEverySquareHasItsOwnFeature) {
  for (const Side perspective : {Black, Red}) {
    std::vector<int> seen(nnue::FeatureCount, 0);
    for (int s = 0; s < 256; ++s) {
      if (!inBoard[s]) continue;
      for (const int piece : {16, 21, 23, 25, 27, 29, 31, 32, 37, 39, 41, 43, 45, 47}) {
        ++seen[nnue::FeatureIndex(perspective, piece, s)];
      }
    }
    for (int f = 0; f < nnue::FeatureCount; ++f) ASSERT_EQ(seen[f], 1) << "feature " << f;
  }
}

class NetworkScore : public ::testing::TestWithParam<nnue::NetworkShape> {
 protected:
  void SetUp() override { network = LoadedRandomNetwork(31, GetParam()); }
  std::shared_ptr<const nnue::Network> network;
};

TEST_P(NetworkScore, FollowsTheDefinitionOverRandomGames) {
  auto position = NewPosition();
  auto stack = std::make_unique<nnue::AccumulatorStack>();
  std::mt19937 random(4);
  for (int game = 0; game < 4; ++game) {
    RandomPlayout(*position, random, 120, [&](Position& p) {
      const i32 reference = ReferenceScore(*network, p);
      ASSERT_EQ(nnue::EvaluateNetwork(*network, p, *stack), reference) << fenOf(p);
      ASSERT_EQ(nnue::EvaluateNetworkFresh(*network, p, nnue::Kernel::Scalar), reference) << fenOf(p);
    });
  }
}

TEST_P(NetworkScore, ColourFlippedHalfTurnScoresAlike) {
  auto position = NewPosition();
  auto flipped = NewPosition();
  std::mt19937 random(6);
  int differing = 0;
  RandomPlayout(*position, random, 150, [&](Position& p) {
    ColourFlip(p, *flipped);
    const i32 score = nnue::EvaluateNetworkFresh(*network, p, nnue::BestKernel());
    ASSERT_EQ(score, nnue::EvaluateNetworkFresh(*network, *flipped, nnue::BestKernel())) << fenOf(p);
    // The left-right mirror is no symmetry of this network: a check that scores vary at all.
    Mirror(p, *flipped);
    if (score != nnue::EvaluateNetworkFresh(*network, *flipped, nnue::BestKernel())) ++differing;
  });
  EXPECT_GT(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, NetworkScore, ::testing::Values(DefaultShape, OddShape),
                         [](const auto& shapeInfo) { return shapeInfo.index == 0 ? "Default" : "Odd"; });

}  // namespace
}  // namespace zem::testing
