// Network files: what is written reads back, loading prepares the kernels' forms of the weights,
// and a wrong, truncated or corrupt file is refused with a message that names the file and the
// reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "eval/nnue/embedded_network.h"
#include "eval/nnue/network.h"
#include "eval/nnue/simd.h"
#include "support/checksums.h"
#include "tests/book/temp_dir.h"
#include "tests/eval/nnue_test_support.h"

namespace zem::testing {
namespace {

// Encodes random networks from fixed seeds, then reads them back whole or after a deliberate edit
// to the bytes. Whole files must return the same fields and prepared weight forms; edited ones
// must give a null network and an error that names the fault. PutU32 and Reseal edit the encoded
// bytes in place, and AsText turns them into the string that TempDir writes to disk. The last test
// turns to the network built into the program, if there is one.
std::string AsText(const std::vector<u8>& bytes) { return {bytes.begin(), bytes.end()}; }

// Overwrites four bytes, lowest first, whatever the machine's byte order: PutU32(b, 4, 3) leaves
// 03 00 00 00 at bytes 4 to 7. The vector is not grown, so at + 4 must not exceed its size.
void PutU32(std::vector<u8>& bytes, std::size_t at, u32 value) {
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<u8>(value >> (8 * k));
}

// A changed header with a checksum that fits it again, so that only the header check can refuse.
void Reseal(std::vector<u8>& bytes) { PutU32(bytes, bytes.size() - 4, Crc32(bytes.data(), bytes.size() - 4)); }

// The architecture hash and the file checksum in the tests below are computed with these same
// functions, so a fault in them could cancel out there; fixed values catch it here. The empty text
// gives the hash's starting value, and "a" exercises one step of it.
TEST(Checksums, KnownValues) {
  const std::string check = "123456789";
  EXPECT_EQ(Crc32(reinterpret_cast<const u8*>(check.data()), check.size()), 0xCBF43926u);
  EXPECT_EQ(Fnv1a32(""), 2166136261u);
  EXPECT_EQ(Fnv1a32("a"), 0xE40C292Cu);
}

TEST(NetworkFile, ArchitectureText) {
  EXPECT_EQ(nnue::ArchitectureText(DefaultShape), "features=psq1260;l1=256;l2=32;l3=32");
  EXPECT_EQ(nnue::ArchitectureText(KingShape), "features=kingpsq7560;l1=64;l2=16;l3=32;stacks=8");
  // The size predicted from the shape must equal the length actually encoded, for each shape,
  // header and checksum included.
  for (const nnue::NetworkShape& shape : AllShapes) {
    EXPECT_EQ(nnue::FileBytes(shape), nnue::EncodeNetwork(RandomNetwork(1, shape)).size())
        << nnue::ArchitectureText(shape);
  }
}

// Plain features write version 1, as before there were others, with its 32-byte header; king
// buckets version 2, whose header holds the stack count too.
TEST(NetworkFile, TheFeaturesChooseTheVersion) {
  // Each byte is widened to u32 before its shift, so a top byte of 0x80 or more does not shift
  // into the sign bit of an int.
  auto u32At = [](const std::vector<u8>& b, std::size_t at) {
    return u32{b[at]} | u32{b[at + 1]} << 8 | u32{b[at + 2]} << 16 | u32{b[at + 3]} << 24;
  };
  const std::vector<u8> plain = nnue::EncodeNetwork(RandomNetwork(1));
  EXPECT_EQ(u32At(plain, 4), 1u);
  EXPECT_EQ(u32At(plain, 12), 1260u);
  // The weights follow the 32-byte header at once, so these four bytes are the first two 16-bit
  // biases. Casting through u16 stops a negative bias from spreading its sign: -1 must give 0xFFFF
  // in the low half and leave the high half to the second bias. Calling RandomNetwork(1) again
  // relies on one seed giving one network.
  EXPECT_EQ(u32At(plain, 32), static_cast<u32>(static_cast<u16>(RandomNetwork(1).inputBias[0])) |
                                  static_cast<u32>(static_cast<u16>(RandomNetwork(1).inputBias[1])) << 16);
  const std::vector<u8> king = nnue::EncodeNetwork(RandomNetwork(1, KingShape));
  EXPECT_EQ(u32At(king, 4), 2u);
  EXPECT_EQ(u32At(king, 12), 7560u);
  // The same offset that holds biases in version 1 holds the stack count here, which moves the
  // weights to byte 36.
  EXPECT_EQ(u32At(king, 32), 8u);
}

TEST(NetworkFile, ReadsBackWhatWasWritten) {
  zem::testing::TempDir dir;
  for (const nnue::NetworkShape& shape : AllShapes) {
    const nnue::Network written = RandomNetwork(2, shape);
    const std::vector<u8> bytes = nnue::EncodeNetwork(written);
    const nnue::NetworkLoad load = nnue::ReadNetworkFile(dir.write("net.nnue", AsText(bytes)));
    ASSERT_NE(load.network, nullptr) << load.error;
    const nnue::Network& read = *load.network;
    EXPECT_EQ(read.shape.l1, shape.l1);
    EXPECT_EQ(read.shape.scale, shape.scale);
    EXPECT_EQ(read.shape.stacks, shape.stacks);
    EXPECT_EQ(read.shape.featureCount, shape.featureCount);
    EXPECT_EQ(read.inputBias, written.inputBias);
    EXPECT_EQ(read.inputWeights, written.inputWeights);
    EXPECT_EQ(read.hidden1Bias, written.hidden1Bias);
    EXPECT_EQ(read.hidden1Weights, written.hidden1Weights);
    EXPECT_EQ(read.hidden2Bias, written.hidden2Bias);
    EXPECT_EQ(read.hidden2Weights, written.hidden2Weights);
    EXPECT_EQ(read.outputBias, written.outputBias);
    EXPECT_EQ(read.outputWeights, written.outputWeights);
    // Encoding the network again also covers what is not compared by name above, such as the sizes
    // l2 and l3.
    EXPECT_EQ(nnue::EncodeNetwork(read), bytes);
  }
}

// Loading derives the forms the kernels read from the weights, and puts every array on a cache
// line so that no vector read straddles two.
TEST(NetworkFile, LoadingPreparesTheKernelsForms) {
  for (const nnue::NetworkShape& shape : AllShapes) {
    const auto network = LoadedRandomNetwork(5, shape);
    ASSERT_NE(network, nullptr);
    const int l1 = static_cast<int>(shape.l1), l2 = static_cast<int>(shape.l2), l3 = static_cast<int>(shape.l3);
    const int stacks = static_cast<int>(shape.stacks);
    // The first hidden layer has 2 * l1 inputs, and the rows of all stacks are handled as one
    // matrix of stacks * l2 rows.
    EXPECT_EQ(network->hidden1SixteenBitBlocks,
              nnue::SixteenBitBlocks(network->hidden1Weights.data(), 2 * l1, stacks * l2));
    EXPECT_EQ(network->hidden2SixteenBitBlocks,
              nnue::SixteenBitBlocks(network->hidden2Weights.data(), l2, stacks * l3));
    // Each stack regrouped on its own, the stacks in order.
    CacheAlignedVector<i8> grouped;
    // A stack's second-layer weights are l3 rows of l2, so stack s starts at s * l3 * l2. For
    // KingShape that is 32 * 16 = 512 weights a stack, and stack 3 starts at 1536. Regrouping all
    // the rows in one call would mix weights of different stacks.
    for (int s = 0; s < stacks; ++s) {
      const auto one = nnue::GroupWeightsByInput(network->hidden2Weights.data() + s * l3 * l2, l2, l3);
      grouped.insert(grouped.end(), one.begin(), one.end());
    }
    EXPECT_EQ(network->hidden2WeightsByInput, grouped);
    // Two empty arrays would pass the comparison above, so this makes sure there was something to
    // compare.
    EXPECT_FALSE(network->hidden2WeightsByInput.empty());
    for (const void* array : {static_cast<const void*>(network->inputWeights.data()),
                              static_cast<const void*>(network->hidden1Weights.data()),
                              static_cast<const void*>(network->hidden2Weights.data()),
                              static_cast<const void*>(network->hidden2WeightsByInput.data())}) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array) % CacheLineBytes, 0u);
    }
  }
}

struct BadFile {
  const char* name;
  // A plain function pointer suffices because the lambdas in the tables capture nothing.
  void (*spoil)(std::vector<u8>& bytes);
  const char* reason;  // a part of the message
};

// In these edits byte 0 starts the magic, 4 the version, 8 the architecture hash, 12 the feature
// count, 16 the l1 size and 28 the output scale. Byte 1000 lies among the input weights, which
// start at 32 + 256 * 2 = 544. The last four bytes are the checksum, so size - 6 is still a
// weight.
const BadFile BadFiles[] = {
    {"empty", [](std::vector<u8>& b) { b.clear(); }, "truncated"},
    {"half a header", [](std::vector<u8>& b) { b.resize(17); }, "truncated"},
    {"wrong magic", [](std::vector<u8>& b) { b[0] = 'X'; }, "wrong magic"},
    {"a text file", [](std::vector<u8>& b) { b.assign(100, 'a'); }, "wrong magic"},
    {"another version", [](std::vector<u8>& b) { PutU32(b, 4, 3); }, "format version 3"},
    {"version 2 of version 1 features", [](std::vector<u8>& b) { PutU32(b, 4, 2); },
     "feature count 1260, this engine reads 7560 in version 2"},
    {"wrong architecture hash",
     [](std::vector<u8>& b) { PutU32(b, 8, Fnv1a32("features=psq1260;l1=512;l2=32;l3=32")); }, "wrong architecture"},
    {"sizes that do not match the hash", [](std::vector<u8>& b) { PutU32(b, 16, 128); }, "wrong architecture"},
    {"other features",
     [](std::vector<u8>& b) {
       // The hash is rewritten to agree with the new count, so the count itself must be what is
       // refused.
       PutU32(b, 12, 2520);
       PutU32(b, 8, Fnv1a32("features=psq2520;l1=256;l2=32;l3=32"));
     },
     "feature count 2520"},
    {"zero scale", [](std::vector<u8>& b) { PutU32(b, 28, 0); }, "output scale 0"},
    {"truncated by one byte", [](std::vector<u8>& b) { b.pop_back(); }, "truncated"},
    {"truncated to half", [](std::vector<u8>& b) { b.resize(b.size() / 2); }, "truncated"},
    {"a byte too many", [](std::vector<u8>& b) { b.push_back(0); }, "trailing bytes"},
    {"a weight flipped", [](std::vector<u8>& b) { b[1000] ^= 0x10; }, "checksum mismatch"},
    {"a last-layer weight flipped", [](std::vector<u8>& b) { b[b.size() - 6] ^= 1; }, "checksum mismatch"},
    {"the checksum flipped", [](std::vector<u8>& b) { b.back() ^= 0x80; }, "checksum mismatch"},
};

// Version 2 files, of KingShape: the stack count at byte 32, the stacks' weights at the end.
const BadFile BadKingFiles[] = {
    {"half the version 2 header", [](std::vector<u8>& b) { b.resize(34); }, "shorter than the 36-byte header"},
    {"version 1 of version 2 features", [](std::vector<u8>& b) { PutU32(b, 4, 1); }, "wrong architecture"},
    {"no stacks",
     [](std::vector<u8>& b) {
       // With a hash that fits zero stacks, the refusal has to come from the limit on the count
       // and not from a mismatch.
       PutU32(b, 32, 0);
       PutU32(b, 8, Fnv1a32("features=kingpsq7560;l1=64;l2=16;l3=32;stacks=0"));
     },
     "stack count 0"},
    {"too many stacks",
     [](std::vector<u8>& b) {
       // 17 is likewise given a fitting hash; the row after this one changes only the count and so
       // meets the hash check instead.
       PutU32(b, 32, 17);
       PutU32(b, 8, Fnv1a32("features=kingpsq7560;l1=64;l2=16;l3=32;stacks=17"));
     },
     "stack count 17"},
    {"a stack count that does not match the hash", [](std::vector<u8>& b) { PutU32(b, 32, 4); }, "wrong architecture"},
    {"plain features in version 2",
     [](std::vector<u8>& b) {
       // The hash text names no stacks because plain features have none in their architecture
       // text.
       PutU32(b, 12, 1260);
       PutU32(b, 8, Fnv1a32("features=psq1260;l1=64;l2=16;l3=32"));
     },
     "feature count 1260, this engine reads 7560 in version 2"},
    {"a stack fewer", [](std::vector<u8>& b) { b.resize(b.size() - (4 * 16 + 16 * 128 + 4 * 32 + 32 * 16 + 4 + 32)); },
     "truncated"},
    {"the last stack's weight flipped", [](std::vector<u8>& b) { b[b.size() - 7] ^= 2; }, "checksum mismatch"},
    {"a king bucket's weight flipped", [](std::vector<u8>& b) { b[36 + 128 + 5 * 1260 * 128] ^= 1; },
     "checksum mismatch"},
};

TEST(NetworkFile, RefusesBadFilesNamingFileAndReason) {
  zem::testing::TempDir dir;
  struct Family {
    std::span<const BadFile> files;
    nnue::NetworkShape shape;
  };
  // Each table is tied to the shape its offsets were worked out for; byte 32 is a bias in one
  // family and the stack count in the other.
  for (const Family& family : {Family{BadFiles, DefaultShape}, Family{BadKingFiles, KingShape}}) {
    for (const BadFile& bad : family.files) {
      std::vector<u8> bytes = nnue::EncodeNetwork(RandomNetwork(3, family.shape));
      // Every edit starts from a new encoding, so edits do not add up. In the king family, 36 +
      // 128 + 5 * 1260 * 128 skips the header, 64 two-byte biases and five buckets of 1260
      // features with 64 two-byte weights each, landing on the first weight of bucket 5.
      bad.spoil(bytes);
      const std::string path = dir.write("bad.nnue", AsText(bytes));
      const nnue::NetworkLoad load = nnue::ReadNetworkFile(path);
      EXPECT_EQ(load.network, nullptr) << bad.name;
      // rfind from position 0 can match only at the very start, so this tests that the message
      // begins with the path.
      EXPECT_EQ(load.error.rfind(path + ": ", 0), 0u) << bad.name << ": " << load.error;
      EXPECT_NE(load.error.find(bad.reason), std::string::npos) << bad.name << ": " << load.error;
    }
  }
}

// The header checks come before the checksum: a changed header refused for what is wrong with
// it even when its checksum fits.
TEST(NetworkFile, HeaderFaultsNamedEvenWithAFittingChecksum) {
  std::vector<u8> bytes = nnue::EncodeNetwork(RandomNetwork(3));
  PutU32(bytes, 8, 12345);
  // Resealing must follow the edit, since the checksum covers the changed hash as well.
  Reseal(bytes);
  EXPECT_NE(nnue::DecodeNetwork(bytes, "n").error.find("wrong architecture"), std::string::npos);
}

TEST(NetworkFile, MissingFileAndFolderRefused) {
  zem::testing::TempDir dir;
  // The empty name stands for the folder itself, which exists but is no readable file. Only the
  // path at the front of the message is checked, not the reason.
  for (const std::string& path : {dir.file("absent.nnue"), dir.file("")}) {
    const nnue::NetworkLoad load = nnue::ReadNetworkFile(path);
    EXPECT_EQ(load.network, nullptr);
    EXPECT_EQ(load.error.rfind(path + ": ", 0), 0u) << load.error;
  }
}

// A network built into the program must be one it can load; without one there is nothing to
// refuse either.
TEST(NetworkFile, BuiltInNetworkLoadsWhenThereIsOne) {
  const std::span<const u8> bytes = nnue::EmbeddedNetworkBytes();
  if (bytes.empty()) {
    // A build without a network is no error: the default is null and the message empty. These
    // checks stand before the skip, which leaves the test at once.
    EXPECT_EQ(nnue::DefaultNetwork(), nullptr);
    EXPECT_EQ(nnue::BuiltInNetworkLoad().error, "");
    GTEST_SKIP() << "built without data/zem.nnue";
  }
  const nnue::NetworkLoad load = nnue::DecodeNetwork(bytes, "data/zem.nnue");
  EXPECT_NE(load.network, nullptr) << load.error;
  // Decoding the bytes directly and asking for the default are separate paths, and both must yield
  // a network.
  EXPECT_NE(nnue::DefaultNetwork(), nullptr) << nnue::BuiltInNetworkLoad().error;
}

}  // namespace
}  // namespace zem::testing
