#pragma once

// The network file: its layout, what loading checks, and the weights as the engine computes
// with them. All numbers little-endian:
//   "ZEMN", u32 version 1, u32 architecture hash (FNV-1a 32 of "features=psq1260;l1=L1;l2=L2;
//   l3=L3"), u32 feature count, L1, L2, L3, u32 scale S;
//   i16 b0[L1], i16 W0[features][L1], i32 b1[L2], i8 W1[L2][2*L1], i32 b2[L3], i8 W2[L3][L2],
//   i32 b3, i8 W3[L3]; u32 CRC-32 of every byte before it.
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
constexpr u32 HeaderBytes = 32;
// Bounds of what this engine computes with; the per-ply accumulators are sized by MaxL1.
constexpr u32 MaxL1 = 1024;
constexpr u32 MaxHiddenWidth = 256;
constexpr u32 MaxScale = 65535;

struct NetworkShape {
  u32 featureCount = FeatureCount;
  u32 l1 = 256;
  u32 l2 = 32;
  u32 l3 = 32;
  u32 scale = 400;  // score = output * scale / (127 * 64)
};

// "features=psq1260;l1=256;l2=32;l3=32" for the default shape.
std::string ArchitectureText(const NetworkShape& shape);
u32 ArchitectureHash(const NetworkShape& shape);
// The size in bytes of a whole file of this shape, checksum included.
u64 FileBytes(const NetworkShape& shape);

struct Network {
  NetworkShape shape;
  CacheAlignedVector<i16> inputBias;       // [l1]
  CacheAlignedVector<i16> inputWeights;    // [featureCount][l1], one row per feature
  CacheAlignedVector<i32> hidden1Bias;     // [l2]
  CacheAlignedVector<i8> hidden1Weights;   // [l2][2 * l1]: the side to move's half first
  CacheAlignedVector<i32> hidden2Bias;     // [l3]
  CacheAlignedVector<i8> hidden2Weights;   // [l3][l2]
  i32 outputBias = 0;
  CacheAlignedVector<i8> outputWeights;    // [l3]
  u32 checksum = 0;                 // the file's CRC-32, which tells networks apart
  // Derived from the weights when a file is read; for a network built in memory, 1 (always
  // exact) and empty (the kernels then read the weights above).
  int hidden1SixteenBitBlocks = 1;  // SixteenBitBlocks of hidden1Weights
  int hidden2SixteenBitBlocks = 1;  // SixteenBitBlocks of hidden2Weights
  CacheAlignedVector<i8> hidden2WeightsByInput;  // GroupWeightsByInput of hidden2Weights

  const i16* featureRow(int feature) const { return inputWeights.data() + static_cast<std::size_t>(feature) * shape.l1; }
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
