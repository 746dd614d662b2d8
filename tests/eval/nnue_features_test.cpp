// The engine's network score is the one the network's definition gives, and that definition is
// colour-symmetric: a position and its colour-flipped half-turn score alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>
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
    {"a0", 41, Red, (0 * 7 + 4) * 90 + 0},     // red's own chariot in red's corner
    {"a0", 41, Black, (1 * 7 + 4) * 90 + 89},  // the same seen by black, turned half round
    {"e0", 47, Red, 4},                        // red's king
    {"e0", 47, Black, 7 * 90 + 85},
    {"e9", 31, Black, 4},  // black's king reads as red's does for red
    {"e9", 31, Red, 7 * 90 + 85},
    {"i9", 16, Red, (1 * 7 + 6) * 90 + 89},  // a black pawn on red's far corner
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

struct KingFeatureCase {
  const char* king;  // the perspective's own king
  const char* square;
  int piece;
  Side perspective;
  int feature;
};

// Buckets: rank 0 from the back, files d and e: 0 and 1; rank 1: 2 and 3; rank 2: 4 and 5. A
// king on file f reads as on d, every square mirrored with it (file a reads as file i).
constexpr KingFeatureCase KingFeatureCases[] = {
    {"e0", "a0", 41, Red, 1 * 1260 + (0 * 7 + 4) * 90 + 0},  // centre file: not mirrored
    {"d0", "a0", 41, Red, 0 * 1260 + (0 * 7 + 4) * 90 + 0},
    {"f0", "a0", 41, Red, 0 * 1260 + (0 * 7 + 4) * 90 + 8},  // mirrored: a0 reads as i0
    {"f2", "f2", 47, Red, 4 * 1260 + 18 + 3},                // the king itself, f2 read as d2
    {"e1", "i9", 16, Red, 3 * 1260 + (1 * 7 + 6) * 90 + 89},
    // Black's king on its own back rank, file f from red's side: file d from black's, bucket 0.
    {"f9", "a0", 41, Black, 0 * 1260 + (1 * 7 + 4) * 90 + 89},
    // Black's king on d8, file f from black's side: mirrored, bucket 2.
    {"d8", "a0", 41, Black, 2 * 1260 + (1 * 7 + 4) * 90 + 81},
};

TEST(NetworkFeatures, KingBucketedTableOfCases) {
  for (const KingFeatureCase& c : KingFeatureCases) {
    const nnue::KingView view = nnue::kingViewOf[c.perspective][SquareNamed(c.king)];
    EXPECT_EQ(nnue::KingFeatureIndex(c.perspective, c.piece, SquareNamed(c.square), view), c.feature)
        << "king " << c.king << ", " << c.square << " piece " << c.piece;
  }
}

// With the king on any one palace square, every piece on every square has its own feature, all
// of them in the king's bucket; the nine squares give the six buckets.
TEST(NetworkFeatures, KingBucketedFeaturesAreDistinctPerPlace) {
  for (const Side perspective : {Black, Red}) {
    std::vector<int> places;
    for (int s = 0; s < 256; ++s) {
      if (!inPalace[s] || !isOwnHalf(s, perspective)) continue;
      const nnue::KingView view = nnue::kingViewOf[perspective][s];
      places.push_back(view.palaceSquare);
      std::vector<int> seen(nnue::FeatureCount, 0);
      for (int square = 0; square < 256; ++square) {
        if (!inBoard[square]) continue;
        for (const int piece : {16, 21, 23, 25, 27, 29, 31, 32, 37, 39, 41, 43, 45, 47}) {
          const int feature = nnue::KingFeatureIndex(perspective, piece, square, view);
          ASSERT_EQ(feature / nnue::FeatureCount, view.bucket);
          ++seen[feature % nnue::FeatureCount];
        }
      }
      for (int f = 0; f < nnue::FeatureCount; ++f) ASSERT_EQ(seen[f], 1) << "feature " << f;
    }
    std::sort(places.begin(), places.end());
    EXPECT_EQ(places, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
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
    // The left-right mirror is no symmetry of the plain features, nor of the king-bucketed
    // ones with a king on the centre file: a check that scores vary at all.
    Mirror(p, *flipped);
    if (score != nnue::EvaluateNetworkFresh(*network, *flipped, nnue::BestKernel())) ++differing;
  });
  EXPECT_GT(differing, 0);
}

bool KingOnCentreFile(const Position& position, Side side) {
  return fileOf(position.pieceSquare[kingPiece(side)]) == FirstFile + 4;
}

// With king-bucketed features a king off the centre file reads its mirror image as itself:
// the left-right mirror of a position with both kings off the centre file scores the same, at
// every ply of games that start so and through the search's sums as well as fresh.
TEST_P(NetworkScore, MirrorScoresAlikeWithBothKingsOffTheCentreFile) {
  if (!nnue::KingBucketed(GetParam())) GTEST_SKIP() << "the plain features see the mirror as another position";
  auto position = NewPosition();
  auto mirrored = NewPosition();
  auto stack = std::make_unique<nnue::AccumulatorStack>();
  int compared = 0;
  for (const char* fen :
       {"r1bk1abr1/4a4/1cn3nc1/p1p1p1p1p/9/2P6/P3P1P1P/1CN1C1N2/4A4/R1BA1KBR1 w - - 0 1",
        "3k5/4a4/9/9/9/9/9/9/4A4/5K3 b - - 0 1", "2b1ka3/3ra4/4b4/p3p3p/2p6/6P2/P3c3P/2N1B4/3RA4/3K1AB2 w - - 0 1"}) {
    position->loadFen(fen);
    std::mt19937 random(compared + 3);
    RandomPlayout(*position, random, 100, [&](Position& p) {
      if (KingOnCentreFile(p, Red) || KingOnCentreFile(p, Black)) return;
      ++compared;
      Mirror(p, *mirrored);
      const i32 score = nnue::EvaluateNetwork(*network, p, *stack);
      ASSERT_EQ(nnue::EvaluateNetworkFresh(*network, *mirrored, nnue::Kernel::Scalar), score) << fenOf(p);
    });
  }
  EXPECT_GT(compared, 30);
}

INSTANTIATE_TEST_SUITE_P(Shapes, NetworkScore, ::testing::ValuesIn(AllShapes),
                         [](const auto& shapeInfo) { return ShapeName(shapeInfo.index); });

}  // namespace
}  // namespace zem::testing
