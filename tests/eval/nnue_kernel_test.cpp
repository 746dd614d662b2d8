// Each vector kernel gives exactly what the scalar one gives: operation by operation on random
// arrays of awkward lengths and extreme values, and whole evaluations on many positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "eval/nnue/evaluate_network.h"
#include "eval/nnue/simd.h"
#include "tests/eval/eval_test_support.h"
#include "tests/eval/nnue_test_support.h"
#include "tests/eval/tree_walk.h"

namespace zem::testing {
namespace {

using nnue::Kernel;

class Kernels : public ::testing::TestWithParam<Kernel> {
 protected:
  void SetUp() override {
    if (!nnue::KernelAvailable(GetParam())) GTEST_SKIP() << "this processor lacks the instructions of this kernel";
  }

  template <typename T>
  std::vector<T> RandomValues(int n, int low, int high) {
    std::vector<T> values(n);
    for (T& v : values) v = static_cast<T>(low + static_cast<int>(random() % static_cast<u32>(high - low + 1)));
    return values;
  }

  std::mt19937 random{1};
};

constexpr int Lengths[] = {1, 15, 16, 17, 31, 32, 33, 64, 100, 512, 2048};

TEST_P(Kernels, UpdateRowsWrapsAlike) {
  for (const int n : Lengths) {
    const auto in = RandomValues<i16>(n, -32768, 32767);
    std::vector<std::vector<i16>> rows;
    for (int k = 0; k < 5; ++k) rows.push_back(RandomValues<i16>(n, -32768, 32767));
    const i16* added[3] = {rows[0].data(), rows[1].data(), rows[2].data()};
    const i16* removed[2] = {rows[3].data(), rows[4].data()};
    // A copy, a move, a capture, its undoing, and more than any move changes.
    struct Counts {
      int added, removed;
    };
    for (const Counts counts : {Counts{0, 0}, Counts{1, 1}, Counts{1, 2}, Counts{2, 1}, Counts{3, 2}}) {
      std::vector<i16> scalar(n), vector(n);
      nnue::UpdateRows(Kernel::Scalar, scalar.data(), in.data(), added, counts.added, removed, counts.removed, n);
      nnue::UpdateRows(GetParam(), vector.data(), in.data(), added, counts.added, removed, counts.removed, n);
      EXPECT_EQ(scalar, vector) << "length " << n << ", " << counts.added << " added, " << counts.removed << " removed";
    }
  }
}

TEST_P(Kernels, ClampAlike) {
  for (const int n : Lengths) {
    const auto in = RandomValues<i16>(n, -300, 300);
    std::vector<u8> scalar(n), vector(n);
    nnue::ClampToBytes(Kernel::Scalar, in.data(), scalar.data(), n);
    nnue::ClampToBytes(GetParam(), in.data(), vector.data(), n);
    EXPECT_EQ(scalar, vector) << "length " << n;
  }
}

// Inputs at the top of their range and weights at both ends of theirs: the largest pair sums.
TEST_P(Kernels, LayersAlikeAtTheExtremes) {
  for (const int n : Lengths) {
    for (const bool extreme : {false, true}) {
      for (const int rows : {7, 16, 33}) {
        auto in = RandomValues<u8>(n, 0, 127);
        auto weights = RandomValues<i8>(n * rows, -128, 127);
        if (extreme) {
          for (u8& v : in) v = 127;
          for (std::size_t i = 0; i < weights.size(); ++i) weights[i] = static_cast<i8>(i % 3 == 0 ? 127 : -128);
        }
        const auto bias = RandomValues<i32>(rows, -100000, 100000);
        std::vector<u8> scalar(rows), vector(rows);
        nnue::HiddenLayer(Kernel::Scalar, in.data(), weights.data(), bias.data(), scalar.data(), n, rows);
        nnue::HiddenLayer(GetParam(), in.data(), weights.data(), bias.data(), vector.data(), n, rows);
        EXPECT_EQ(scalar, vector) << "length " << n << ", rows " << rows;
        EXPECT_EQ(nnue::OutputLayer(Kernel::Scalar, in.data(), weights.data(), bias[0], n),
                  nnue::OutputLayer(GetParam(), in.data(), weights.data(), bias[0], n))
            << "length " << n;
      }
    }
  }
}

// The 16-bit runs that SixteenBitBlocks allows never overflow: weights of one sign at the
// largest size of each case and inputs at 127 give the largest lane sums, and a bias far out of
// range tests the clamp before the 32-bit addition.
TEST_P(Kernels, SixteenBitRunsAreExact) {
  struct Case {
    int largest;  // weights are drawn from 0..largest, or are all largest
    int sign;
  };
  constexpr Case Cases[] = {{1, 1}, {3, -1}, {8, 1}, {11, -1}, {40, 1}, {64, -1}, {127, 1}, {128, -1}};
  for (const Case& c : Cases) {
    for (const int n : {32, 100, 512, 2048}) {
      for (const bool full : {false, true}) {
        const int rows = 16;
        auto weights = RandomValues<i8>(n * rows, 0, std::min(c.largest, 127));
        for (i8& w : weights) w = static_cast<i8>(c.sign * (full ? c.largest : w));
        const int run = nnue::SixteenBitBlocks(weights.data(), n, rows);
        ASSERT_GE(run, 1);
        if (full && c.largest >= 65) {
          EXPECT_EQ(run, 1) << "largest " << c.largest;
        }
        std::vector<u8> in(n, 127);
        auto bias = RandomValues<i32>(rows, -100000, 100000);
        bias[0] = c.sign > 0 ? -2147483647 - 1 : 2147483647;
        bias[1] = -bias[0] - 1;
        std::vector<u8> scalar(rows), vector(rows);
        nnue::HiddenLayer(Kernel::Scalar, in.data(), weights.data(), bias.data(), scalar.data(), n, rows);
        nnue::HiddenLayer(GetParam(), in.data(), weights.data(), bias.data(), vector.data(), n, rows, run);
        EXPECT_EQ(scalar, vector) << "largest " << c.largest << ", length " << n << ", run " << run;
      }
    }
  }
}

// The grouped form of a layer gives what the row form gives, scalar and vector alike, for row
// counts around each block width the kernels use and at the extremes of inputs, weights and bias.
TEST_P(Kernels, GroupedLayersAlikeWithRows) {
  for (const int n : {4, 20, 32, 100, 512, 2048}) {
    for (const int rows : {1, 7, 9, 16, 20, 32, 33, 40}) {
      for (const bool extreme : {false, true}) {
        auto in = RandomValues<u8>(n, 0, 127);
        auto weights = RandomValues<i8>(n * rows, -128, 127);
        auto bias = RandomValues<i32>(rows, -100000, 100000);
        if (extreme) {
          for (u8& v : in) v = 127;
          for (std::size_t i = 0; i < weights.size(); ++i) weights[i] = static_cast<i8>(i % 5 == 0 ? 127 : -128);
          bias[0] = 2147483647;
          if (rows > 1) bias[1] = -2147483647 - 1;
        }
        const auto grouped = nnue::GroupWeightsByInput(weights.data(), n, rows);
        ASSERT_EQ(grouped.size(), weights.size());
        std::vector<u8> byRows(rows), scalar(rows), vector(rows);
        nnue::HiddenLayer(Kernel::Scalar, in.data(), weights.data(), bias.data(), byRows.data(), n, rows);
        nnue::GroupedHiddenLayer(Kernel::Scalar, in.data(), grouped.data(), bias.data(), scalar.data(), n, rows);
        nnue::GroupedHiddenLayer(GetParam(), in.data(), grouped.data(), bias.data(), vector.data(), n, rows);
        EXPECT_EQ(byRows, scalar) << "length " << n << ", rows " << rows;
        EXPECT_EQ(byRows, vector) << "length " << n << ", rows " << rows;
      }
    }
  }
}

TEST(GroupWeightsByInput, OnlyWholeGroupsOfFourInputs) {
  const std::vector<i8> weights(6 * 2, 1);
  EXPECT_TRUE(nnue::GroupWeightsByInput(weights.data(), 6, 2).empty());
  EXPECT_EQ(nnue::GroupWeightsByInput(weights.data(), 4, 3).size(), 12u);
}

// Small weights, as trained networks have them, let a whole row run in 16 bits; one row of the
// largest weights allows no run longer than a block.
TEST(SixteenBitBlocks, RunsFollowTheLargestLaneSums) {
  std::vector<i8> weights(512 * 4, 2);
  EXPECT_EQ(nnue::SixteenBitBlocks(weights.data(), 512, 4), 16);
  weights[3] = -128;  // one pair of 130 still leaves room
  EXPECT_EQ(nnue::SixteenBitBlocks(weights.data(), 512, 4), 16);
  std::fill(weights.begin() + 512, weights.begin() + 1024, static_cast<i8>(-128));
  EXPECT_EQ(nnue::SixteenBitBlocks(weights.data(), 512, 4), 1);
  std::fill(weights.begin() + 512, weights.begin() + 1024, static_cast<i8>(32));  // 64 a lane and block: four blocks
  EXPECT_EQ(nnue::SixteenBitBlocks(weights.data(), 512, 4), 4);
}

TEST_P(Kernels, EvaluationsAlikeOverRandomGames) {
  for (const nnue::NetworkShape& shape : {DefaultShape, OddShape, KingShape, OddKingShape, WideKingShape}) {
    const auto network = LoadedRandomNetwork(21, shape);
    auto position = NewPosition();
    std::mt19937 games(2);
    int evaluated = 0;
    for (int game = 0; game < 8; ++game) {
      RandomPlayout(*position, games, 120, [&](Position& p) {
        ++evaluated;
        ASSERT_EQ(nnue::EvaluateNetworkFresh(*network, p, Kernel::Scalar),
                  nnue::EvaluateNetworkFresh(*network, p, GetParam()))
            << fenOf(p);
      });
    }
    EXPECT_GT(evaluated, 500);
  }
}

INSTANTIATE_TEST_SUITE_P(Vector, Kernels, ::testing::Values(Kernel::Avx2, Kernel::Avx512Vnni),
                         [](const ::testing::TestParamInfo<Kernel>& kernel) {
                           return kernel.param == Kernel::Avx2 ? "Avx2" : "Avx512Vnni";
                         });

}  // namespace
}  // namespace zem::testing
