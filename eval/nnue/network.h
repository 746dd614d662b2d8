#pragma once

// The network file: its layout, what loading checks, and the weights as the engine computes
// with them. All numbers little-endian:
//   "ZEMN", u32 version, u32 architecture hash (FNV-1a 32 of ArchitectureText), u32 feature
//   count, L1, L2, L3, u32 scale S, and in version 2 u32 stacks N;
//   i16 b0[L1], i16 W0[features][L1], i32 b1[N][L2], i8 W1[N][L2][2*L1], i32 b2[N][L3],
//   i8 W2[N][L3][L2], i32 b3[N], i8 W3[N][L3]; u32 CRC-32 of every byte before it.
// Version 1 has the 1260 plain features and one stack; version 2 the 7560 king-bucketed ones
// and N stacks of later layers, one chosen per position by its count of pieces.
// A file that fails any check is refused whole, with the reason.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "eval/nnue/features.h"
#include "support/aligned_vector.h"
#include "support/int_types.h"

namespace zem::nnue {

constexpr u32 FormatVersion = 1;
constexpr u32 KingBucketFormatVersion = 2;
constexpr u32 HeaderBytes = 32;            // version 1
constexpr u32 KingBucketHeaderBytes = 36;  // version 2: the stack count too
// Bounds of what this engine computes with; the per-ply accumulators are sized by MaxL1.
constexpr u32 MaxL1 = 1024;
constexpr u32 MaxHiddenWidth = 256;
constexpr u32 MaxScale = 65535;
constexpr u32 MaxStacks = 16;

struct NetworkShape {
  u32 featureCount = FeatureCount;
  u32 l1 = 256;
  u32 l2 = 32;
  u32 l3 = 32;
  u32 scale = 400;  // score = output * scale / (127 * 64)
  u32 stacks = 1;   // later layers, chosen by the count of pieces on the board
};

// Whether the shape reads the king-bucketed features (a version 2 file).
constexpr bool KingBucketed(const NetworkShape& shape) { return shape.featureCount == KingFeatureCount; }
constexpr u32 FormatVersionOf(const NetworkShape& shape) {
  return KingBucketed(shape) ? KingBucketFormatVersion : FormatVersion;
}

// "features=psq1260;l1=256;l2=32;l3=32" for the default shape; a version 2 shape reads
// "features=kingpsq7560;l1=512;l2=16;l3=32;stacks=8".
std::string ArchitectureText(const NetworkShape& shape);
u32 ArchitectureHash(const NetworkShape& shape);
// The size in bytes of a whole file of this shape, checksum included.
u64 FileBytes(const NetworkShape& shape);

struct Network {
  NetworkShape shape;
  CacheAlignedVector<i16> inputBias;     // [l1]
  CacheAlignedVector<i16> inputWeights;  // [featureCount][l1], one row per feature
  // The later layers, one block per stack, each laid out as a single stack's.
  CacheAlignedVector<i32> hidden1Bias;    // [stacks][l2]
  CacheAlignedVector<i8> hidden1Weights;  // [stacks][l2][2 * l1]: the side to move's half first
  CacheAlignedVector<i32> hidden2Bias;    // [stacks][l3]
  CacheAlignedVector<i8> hidden2Weights;  // [stacks][l3][l2]
  CacheAlignedVector<i32> outputBias;     // [stacks]
  CacheAlignedVector<i8> outputWeights;   // [stacks][l3]
  u32 checksum = 0;                       // the file's CRC-32, which tells networks apart
  // Derived from the weights when a file is read; for a network built in memory, 1 (always
  // exact) and empty (the kernels then read the weights above).
  int hidden1SixteenBitBlocks = 1;               // SixteenBitBlocks of hidden1Weights
  int hidden2SixteenBitBlocks = 1;               // SixteenBitBlocks of hidden2Weights
  CacheAlignedVector<i8> hidden2WeightsByInput;  // GroupWeightsByInput of each stack's hidden2Weights

  const i16* featureRow(int feature) const {
    return inputWeights.data() + static_cast<std::size_t>(feature) * shape.l1;
  }
};

struct NetworkLoad {
  std::shared_ptr<const Network> network;  // null when refused
  std::string error;                       // "NAME: reason" when refused
};

// `name` is what the error message calls the bytes (the file name).
NetworkLoad DecodeNetwork(std::span<const u8> bytes, std::string_view name);
NetworkLoad ReadNetworkFile(const std::string& path);
// The file bytes of a network, its checksum computed here.
std::vector<u8> EncodeNetwork(const Network& network);

// The network built into the program, or null when it was built without one or the one it was
// built with is refused (BuiltInNetworkLoad then says why).
std::shared_ptr<const Network> DefaultNetwork();
const NetworkLoad& BuiltInNetworkLoad();

}  // namespace zem::nnue
