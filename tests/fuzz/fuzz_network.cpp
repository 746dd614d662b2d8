// Network files of arbitrary contents. Whatever the bytes, decoding either refuses them with a
// reason or gives a network, never both; a network evaluates positions along a game within the
// score limit, with the per-ply sums equal to a full refresh and the AVX2 arithmetic equal to the
// scalar one.
//
// Input layout: byte 0 holds flags (bit 0: pad or cut the rest to the size its header implies,
// when that is below 1 MB, and put the right checksum at its end; bit 1: put the architecture hash
// of the header's sizes in place). The rest is the file. With both bits the fuzzer's weights
// reach the evaluation instead of the checks.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "board/perft.h"
#include "board/position.h"
#include "board/tables.h"
#include "eval/nnue/evaluate_network.h"
#include "eval/nnue/network.h"
#include "support/checksums.h"
#include "tests/fuzz/fuzz_input.h"

namespace zem::fuzz {
namespace {

u32 ReadU32(const std::vector<u8>& bytes, std::size_t at) {
  u32 v = 0;
  for (int k = 0; k < 4; ++k) v |= u32{bytes[at + k]} << (8 * k);
  return v;
}

void PutU32(std::vector<u8>& bytes, std::size_t at, u32 value) {
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<u8>(value >> (8 * k));
}

std::vector<u8> BuildFile(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t flags = data[0];
  std::vector<u8> bytes(data + 1, data + size);
  if (bytes.size() < nnue::HeaderBytes) return bytes;
  // Version 2 headers hold the stack count too.
  const bool second = ReadU32(bytes, 4) == nnue::KingBucketFormatVersion && bytes.size() >= nnue::KingBucketHeaderBytes;
  const nnue::NetworkShape shape{ReadU32(bytes, 12), ReadU32(bytes, 16), ReadU32(bytes, 20),
                                 ReadU32(bytes, 24), ReadU32(bytes, 28), second ? ReadU32(bytes, 32) : 1};
  if ((flags & 2) != 0) PutU32(bytes, 8, nnue::ArchitectureHash(shape));
  if ((flags & 1) != 0 && shape.l1 <= nnue::MaxL1 && shape.l2 <= nnue::MaxHiddenWidth &&
      shape.l3 <= nnue::MaxHiddenWidth && shape.stacks <= nnue::MaxStacks && nnue::FileBytes(shape) < (u64{1} << 20)) {
    bytes.resize(nnue::FileBytes(shape));
    PutU32(bytes, bytes.size() - 4, Crc32(bytes.data(), bytes.size() - 4));
  }
  return bytes;
}

void CheckGame(const nnue::Network& network) {
  static auto position = std::make_unique<Position>();
  static auto stack = std::make_unique<nnue::AccumulatorStack>();
  position->loadFen(StartFen);
  // A fixed line with captures, so that every kind of feature change is met.
  const char* moves[] = {"h2e2", "h9g7", "e2e6", "c6c5", "e6a6", "a9a6", "b2b9", "g7e6", "e0e1", "e9e8"};
  for (const char* text : moves) {
    const Move move = textToMove(text);
    if (!position->isValidMove(move) || !position->makeMove(move)) break;
    const i32 kept = nnue::EvaluateNetwork(network, *position, *stack);
    Require(kept >= -nnue::NetworkScoreLimit && kept <= nnue::NetworkScoreLimit, "a score beyond the limit");
    Require(kept == nnue::EvaluateNetworkFresh(network, *position, nnue::Kernel::Scalar),
            "the kept sums differ from a refresh");
    for (const nnue::Kernel kernel : {nnue::Kernel::Avx2, nnue::Kernel::Avx512Vnni}) {
      if (nnue::KernelAvailable(kernel)) {
        Require(kept == nnue::EvaluateNetworkFresh(network, *position, kernel),
                "the vector arithmetic differs from the scalar one");
      }
    }
  }
}

}  // namespace
}  // namespace zem::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zem;
  using namespace zem::fuzz;
  if (size < 1) return 0;
  buildTables();
  const std::vector<u8> bytes = BuildFile(data, size);
  const nnue::NetworkLoad load = nnue::DecodeNetwork(bytes, "fuzz.nnue");
  Require((load.network == nullptr) != load.error.empty(), "a load both refused and accepted, or neither");
  if (load.network == nullptr) {
    Require(load.error.rfind("fuzz.nnue: ", 0) == 0, "a refusal that does not name the file");
    return 0;
  }
  Require(bytes.size() == nnue::FileBytes(load.network->shape), "a network accepted from a file of the wrong size");
  CheckGame(*load.network);
  return 0;
}
