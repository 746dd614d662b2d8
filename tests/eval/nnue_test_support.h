#pragma once

// Networks for the tests of the network evaluation: deterministic random weights whose sums and
// layer outputs fall both inside and outside the clipped ranges, and a reference score computed
// straight from the network's definition on a position's FEN text.

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/position.h"
#include "eval/nnue/network.h"
#include "support/int_types.h"

namespace zem::testing {

constexpr nnue::NetworkShape DefaultShape{};
// Sizes that are no multiple of any vector width, so every kernel runs its tail too.
constexpr nnue::NetworkShape OddShape{nnue::FeatureCount, 40, 20, 9, 123};
// King-bucketed features and several stacks: a common shape and an odd one.
constexpr nnue::NetworkShape KingShape{nnue::KingFeatureCount, 64, 16, 32, 400, 8};
constexpr nnue::NetworkShape OddKingShape{nnue::KingFeatureCount, 40, 20, 9, 123, 3};
// As wide as this engine computes, for the kernels.
constexpr nnue::NetworkShape WideKingShape{nnue::KingFeatureCount, nnue::MaxL1, 16, 32, 400, 8};
constexpr nnue::NetworkShape AllShapes[] = {DefaultShape, OddShape, KingShape, OddKingShape};
inline std::string ShapeName(std::size_t index) {
  return std::vector<std::string>{"Default", "Odd", "King", "OddKing"}.at(index);
}

// A network with every weight zero and the given shape.
inline nnue::Network ZeroNetwork(const nnue::NetworkShape& shape) {
  nnue::Network n;
  n.shape = shape;
  n.inputBias.assign(shape.l1, 0);
  n.inputWeights.assign(static_cast<std::size_t>(shape.featureCount) * shape.l1, 0);
  const std::size_t stacks = shape.stacks;
  n.hidden1Bias.assign(stacks * shape.l2, 0);
  n.hidden1Weights.assign(stacks * shape.l2 * 2 * shape.l1, 0);
  n.hidden2Bias.assign(stacks * shape.l3, 0);
  n.hidden2Weights.assign(stacks * shape.l3 * shape.l2, 0);
  n.outputBias.assign(stacks, 0);
  n.outputWeights.assign(stacks * shape.l3, 0);
  return n;
}

inline nnue::Network RandomNetwork(u32 seed, const nnue::NetworkShape& shape = DefaultShape) {
  std::mt19937 random(seed);
  // Plain modular draws: the same numbers on every standard library.
  auto draw = [&random](int low, int high) {
    return low + static_cast<int>(random() % static_cast<u32>(high - low + 1));
  };
  nnue::Network n = ZeroNetwork(shape);
  for (i16& v : n.inputBias) v = static_cast<i16>(draw(-50, 150));
  for (i16& v : n.inputWeights) v = static_cast<i16>(draw(-40, 40));
  for (i32& v : n.hidden1Bias) v = draw(-4000, 8000);
  for (i8& v : n.hidden1Weights) v = static_cast<i8>(draw(-10, 10));
  for (i32& v : n.hidden2Bias) v = draw(-4000, 8000);
  for (i8& v : n.hidden2Weights) v = static_cast<i8>(draw(-40, 40));
  for (i32& v : n.outputBias) v = draw(-100000, 100000);
  for (i8& v : n.outputWeights) v = static_cast<i8>(draw(-127, 127));
  return n;
}

// The network as the engine loads it: through its file bytes.
inline std::shared_ptr<const nnue::Network> LoadedRandomNetwork(u32 seed,
                                                                const nnue::NetworkShape& shape = DefaultShape) {
  const std::vector<u8> bytes = nnue::EncodeNetwork(RandomNetwork(seed, shape));
  return nnue::DecodeNetwork(bytes, "random network").network;
}

// The quantized network's score by its definition, written independently of the engine's
// feature tables and kernels: the pieces are read from the FEN text of the position.
inline i32 ReferenceScore(const nnue::Network& n, const Position& position) {
  const std::string fen = fenOf(position);
  const std::string kinds = "kabnrcp";
  const int l1 = static_cast<int>(n.shape.l1);
  const bool kingBuckets = n.shape.featureCount == nnue::KingFeatureCount;
  struct Piece {
    int kind;
    bool red;
    int index;
  };
  std::vector<Piece> pieces;
  int row = 0;  // the first FEN row is black's back rank, rank 9
  int file = 0;
  for (const char c : fen) {
    if (c == ' ') break;
    if (c == '/') {
      ++row;
      file = 0;
    } else if (c >= '1' && c <= '9') {
      file += c - '0';
    } else {
      pieces.push_back({static_cast<int>(kinds.find(static_cast<char>(c | 0x20))), c < 'a', (9 - row) * 9 + file});
      ++file;
    }
  }
  std::vector<i64> sums[2];  // by perspective: 0 red, 1 black
  for (int p = 0; p < 2; ++p) {
    sums[p].assign(n.inputBias.begin(), n.inputBias.end());
    // The own king's square seen from the perspective: its bucket, and whether it mirrors.
    int bucket = 0;
    bool mirrored = false;
    for (const Piece& piece : pieces) {
      if (piece.kind != 0 || piece.red != (p == 0)) continue;
      const int relative = p == 0 ? piece.index : 89 - piece.index;
      mirrored = relative % 9 > 4;
      bucket = relative / 9 * 2 + (mirrored ? 8 - relative % 9 : relative % 9) - 3;
    }
    for (const Piece& piece : pieces) {
      const bool own = piece.red == (p == 0);
      int relative = p == 0 ? piece.index : 89 - piece.index;
      if (kingBuckets && mirrored) relative = relative / 9 * 9 + 8 - relative % 9;
      const int feature = (kingBuckets ? bucket * 1260 : 0) + ((own ? 0 : 1) * 7 + piece.kind) * 90 + relative;
      for (int i = 0; i < l1; ++i) sums[p][i] += n.inputWeights[static_cast<std::size_t>(feature) * l1 + i];
    }
  }
  const int stm = position.side() == Red ? 0 : 1;
  std::vector<i64> x;
  for (const int p : {stm, 1 - stm}) {
    for (int i = 0; i < l1; ++i) x.push_back(std::clamp<i64>(static_cast<i16>(sums[p][i]), 0, 127));
  }
  const std::size_t stack = (pieces.size() - 1) * n.shape.stacks / 32;
  auto layer = [stack](const std::vector<i64>& in, const auto& w, const auto& b, std::size_t rows) {
    std::vector<i64> out(rows);
    for (std::size_t j = 0; j < rows; ++j) {
      i64 z = b[stack * rows + j];
      for (std::size_t i = 0; i < in.size(); ++i) z += i64{w[(stack * rows + j) * in.size() + i]} * in[i];
      out[j] = std::clamp<i64>(z >> 6, 0, 127);
    }
    return out;
  };
  const std::vector<i64> h1 = layer(x, n.hidden1Weights, n.hidden1Bias, n.shape.l2);
  const std::vector<i64> h2 = layer(h1, n.hidden2Weights, n.hidden2Bias, n.shape.l3);
  i64 out = n.outputBias[stack];
  for (std::size_t i = 0; i < h2.size(); ++i) out += i64{n.outputWeights[stack * h2.size() + i]} * h2[i];
  return static_cast<i32>(std::clamp<i64>(out * n.shape.scale / (127 * 64), -20000, 20000));
}

}  // namespace zem::testing
