/*
 * Turns the bytes of a network file into a Network and back. A file on disk and the embedded bytes
 * both go through DecodeNetwork, which settles header, shape, size and checksum before it fills
 * any weights, then derives the data the kernels use. EncodeNetwork writes the same fields in the
 * same order, so a change to the layout has to be made in both and in FileBytes. A refusal is
 * returned as a NetworkLoad with a null network and a reason.
 */
#include "eval/nnue/network.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <type_traits>

#include "eval/nnue/embedded_network.h"
#include "eval/nnue/simd.h"
#include "support/checksums.h"
#include "support/system_paths.h"

namespace zem::nnue {

namespace {

// Without a terminating zero, so that sizeof gives exactly the four bytes compared in the header.
constexpr char Magic[4] = {'Z', 'E', 'M', 'N'};
// Far above any network of this shape family; a larger file is not read into memory at all.
constexpr u64 MaxFileBytes = u64{64} << 20;

// A cursor over the bytes that does not check bounds itself: DecodeNetwork compares the size with
// the header length, and later with FileBytes, before it reads that far.
class Reader {
 public:
  explicit Reader(std::span<const u8> bytes) : bytes_(bytes) {}
  u32 u32le() { return static_cast<u32>(unsigned_(4)); }
  i32 i32le() { return static_cast<i32>(unsigned_(4)); }
  i16 i16le() { return static_cast<i16>(unsigned_(2)); }
  i8 i8le() { return static_cast<i8>(unsigned_(1)); }

  // The cast to the element type restores the sign: the byte 0xFF becomes -1 in an i8 vector.
  template <typename Values>
  void fill(Values& values, std::size_t count) {
    using T = typename Values::value_type;
    values.resize(count);
    for (T& v : values) v = static_cast<T>(unsigned_(sizeof(T)));
  }

 private:
  // Builds the value from the lowest byte up, whatever the host's byte order, and moves the cursor
  // on: 10 27 00 00 (hex) reads as 0x2710 = 10000.
  u64 unsigned_(int width) {
    u64 v = 0;
    for (int k = 0; k < width; ++k) v |= u64{bytes_[at_ + k]} << (8 * k);
    at_ += width;
    return v;
  }
  std::span<const u8> bytes_;
  std::size_t at_ = 0;
};

class Writer {
 public:
  // The inverse of Reader::unsigned_: writes the low `width` bytes, lowest first, and drops
  // whatever lies above them.
  void put(u64 value, int width) {
    for (int k = 0; k < width; ++k) bytes.push_back(static_cast<u8>(value >> (8 * k)));
  }
  template <typename Values>
  void putAll(const Values& values) {
    using T = typename Values::value_type;
    // An i16 of -2 goes through 0xFFFE and is written as FE FF.
    for (const T v : values) put(static_cast<u64>(static_cast<std::make_unsigned_t<T>>(v)), sizeof(T));
  }
  std::vector<u8> bytes;
};

NetworkLoad Refused(std::string_view name, const std::string& reason) {
  return {nullptr, std::string(name) + ": " + reason};
}

// Returns an empty string when the shape can be computed with. The version decides the expected
// feature count, which ties it to KingBucketed, by which FileBytes and FormatVersionOf choose the
// format.
std::string ShapeProblem(const NetworkShape& shape, u32 version) {
  const u32 features = version == KingBucketFormatVersion ? KingFeatureCount : FeatureCount;
  if (shape.featureCount != features) {
    return "feature count " + std::to_string(shape.featureCount) + ", this engine reads " + std::to_string(features) +
           " in version " + std::to_string(version);
  }
  // PropagateNetwork's buffers are arrays of 2 * MaxL1 and MaxHiddenWidth bytes, so a wider layer
  // would write past their ends. The same bounds keep the products in FileBytes well within 64
  // bits.
  if (shape.l1 == 0 || shape.l1 > MaxL1 || shape.l2 == 0 || shape.l2 > MaxHiddenWidth || shape.l3 == 0 ||
      shape.l3 > MaxHiddenWidth) {
    return "layer sizes " + ArchitectureText(shape) + " beyond what this engine computes (l1 up to " +
           std::to_string(MaxL1) + ", l2 and l3 up to " + std::to_string(MaxHiddenWidth) + ")";
  }
  if (shape.stacks == 0 || shape.stacks > MaxStacks || (version == FormatVersion && shape.stacks != 1)) {
    return "stack count " + std::to_string(shape.stacks) + " outside 1.." +
           std::to_string(version == FormatVersion ? 1 : MaxStacks);
  }
  // A scale of 0 would turn every score into 0; the upper bound keeps output * scale within 64
  // bits in PropagateNetwork.
  if (shape.scale == 0 || shape.scale > MaxScale) {
    return "output scale " + std::to_string(shape.scale) + " outside 1.." + std::to_string(MaxScale);
  }
  return {};
}

}  // namespace

// This text is hashed into every file, so changing even its punctuation makes existing files fail
// the hash check. The scale is not part of it, and a plain-feature shape leaves out its stack
// count.
std::string ArchitectureText(const NetworkShape& shape) {
  const std::string sizes = std::to_string(shape.featureCount) + ";l1=" + std::to_string(shape.l1) +
                            ";l2=" + std::to_string(shape.l2) + ";l3=" + std::to_string(shape.l3);
  if (!KingBucketed(shape)) return "features=psq" + sizes;
  return "features=kingpsq" + sizes + ";stacks=" + std::to_string(shape.stacks);
}

u32 ArchitectureHash(const NetworkShape& shape) { return Fnv1a32(ArchitectureText(shape)); }

// For the default shape: 32 header + 512 input biases + 645120 input weights + 17700 for the one
// stack + 4 checksum = 663368 bytes. The sizes are widened to 64 bits first, so that the products
// are not taken in 32.
u64 FileBytes(const NetworkShape& shape) {
  const u64 l1 = shape.l1, l2 = shape.l2, l3 = shape.l3, stacks = shape.stacks;
  const u64 header = KingBucketed(shape) ? KingBucketHeaderBytes : HeaderBytes;
  return header + 2 * l1 + 2 * u64{shape.featureCount} * l1 +
         stacks * (4 * l2 + l2 * 2 * l1 + 4 * l3 + l3 * l2 + 4 + l3) + 4;
}

// The checks build on one another: each makes the reads or the arithmetic of the next ones valid,
// so their order matters.
NetworkLoad DecodeNetwork(std::span<const u8> bytes, std::string_view name) {
  // The version 1 header is the shorter one, and is enough to read the magic and the version; the
  // longer header is checked once the version is known.
  if (bytes.size() < HeaderBytes) {
    return Refused(name, "truncated: " + std::to_string(bytes.size()) + " bytes, shorter than the " +
                             std::to_string(HeaderBytes) + "-byte header");
  }
  if (std::memcmp(bytes.data(), Magic, sizeof Magic) != 0) return Refused(name, "not a ZEM network file (wrong magic)");
  Reader header(bytes.subspan(4));
  const u32 version = header.u32le();
  if (version != FormatVersion && version != KingBucketFormatVersion) {
    return Refused(name, "format version " + std::to_string(version) + ", this engine reads versions " +
                             std::to_string(FormatVersion) + " and " + std::to_string(KingBucketFormatVersion));
  }
  const u32 headerBytes = version == KingBucketFormatVersion ? KingBucketHeaderBytes : HeaderBytes;
  if (bytes.size() < headerBytes) {
    return Refused(name, "truncated: " + std::to_string(bytes.size()) + " bytes, shorter than the " +
                             std::to_string(headerBytes) + "-byte header of version " + std::to_string(version));
  }
  const u32 hash = header.u32le();
  NetworkShape shape;
  shape.featureCount = header.u32le();
  shape.l1 = header.u32le();
  shape.l2 = header.u32le();
  shape.l3 = header.u32le();
  shape.scale = header.u32le();
  shape.stacks = version == KingBucketFormatVersion ? header.u32le() : 1;
  // The text follows the feature count, not the version, so a version 1 header with 7560 features
  // can pass here and is then refused by ShapeProblem.
  if (hash != ArchitectureHash(shape)) {
    return Refused(
        name, "wrong architecture: the architecture hash does not match the header's sizes " + ArchitectureText(shape));
  }
  if (const std::string problem = ShapeProblem(shape, version); !problem.empty()) {
    return Refused(name, "unsupported architecture: " + problem);
  }
  // An exact match is required; after it, the fills below consume the body to its last byte and
  // cannot run past it.
  const u64 expected = FileBytes(shape);
  if (bytes.size() != expected) {
    return Refused(name, std::string(bytes.size() < expected ? "truncated" : "trailing bytes") + ": " +
                             std::to_string(bytes.size()) + " bytes, the header implies " + std::to_string(expected));
  }
  // The checksum covers everything before its own four bytes, header included.
  const std::size_t body = bytes.size() - 4;
  Reader tail(bytes.subspan(body));
  if (tail.u32le() != Crc32(bytes.data(), body)) return Refused(name, "checksum mismatch: the file is corrupt");

  auto network = std::make_shared<Network>();
  network->shape = shape;
  const std::size_t stacks = shape.stacks;
  Reader r(bytes.subspan(headerBytes));
  // The order of the fills is the file's layout. Swapping two of them would still read the right
  // total, but put the bytes into the wrong arrays.
  r.fill(network->inputBias, shape.l1);
  r.fill(network->inputWeights, static_cast<std::size_t>(shape.featureCount) * shape.l1);
  r.fill(network->hidden1Bias, stacks * shape.l2);
  r.fill(network->hidden1Weights, stacks * shape.l2 * 2 * shape.l1);
  r.fill(network->hidden2Bias, stacks * shape.l3);
  r.fill(network->hidden2Weights, stacks * shape.l3 * shape.l2);
  r.fill(network->outputBias, stacks);
  r.fill(network->outputWeights, stacks * shape.l3);
  network->checksum = Crc32(bytes.data(), body);
  // Each row on its own: the stacks' rows together are rows of one layer to these.
  network->hidden1SixteenBitBlocks = SixteenBitBlocks(network->hidden1Weights.data(), static_cast<int>(2 * shape.l1),
                                                      static_cast<int>(stacks * shape.l2));
  network->hidden2SixteenBitBlocks =
      SixteenBitBlocks(network->hidden2Weights.data(), static_cast<int>(shape.l2), static_cast<int>(stacks * shape.l3));
  const std::size_t stackWeights = static_cast<std::size_t>(shape.l3) * shape.l2;
  // Grouped stack by stack, since PropagateNetwork expects the block of stack s at s * l3 * l2.
  // When l2 is not a multiple of 4 each grouping is empty, so the whole vector stays empty and the
  // row form is used.
  for (std::size_t s = 0; s < stacks; ++s) {
    const CacheAlignedVector<i8> grouped = GroupWeightsByInput(network->hidden2Weights.data() + s * stackWeights,
                                                               static_cast<int>(shape.l2), static_cast<int>(shape.l3));
    network->hidden2WeightsByInput.insert(network->hidden2WeightsByInput.end(), grouped.begin(), grouped.end());
  }
  return {std::move(network), {}};
}

NetworkLoad ReadNetworkFile(const std::string& path) {
  std::error_code error;
  // By its UTF-8 name: on Windows a narrow name would be taken in the ANSI code page.
  const std::filesystem::path file = MxFileSystemPath(path);
  // The overload with an error code reports a missing file without throwing. The size is known
  // before anything is allocated, so the limit below holds back the allocation too.
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) return Refused(path, "cannot be read: " + error.message());
  if (size > MaxFileBytes) return Refused(path, "too large for a network file (" + std::to_string(size) + " bytes)");
  std::ifstream in(file, std::ios::binary);
  std::vector<u8> bytes(static_cast<std::size_t>(size));
  // Also fails when the file has become shorter since its size was taken. An empty file passes and
  // is refused as truncated by DecodeNetwork.
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    return Refused(path, std::string("cannot be read: ") + std::strerror(errno));
  }
  return DecodeNetwork(bytes, path);
}

// The arrays are written at their own lengths, so they must agree with the shape for DecodeNetwork
// to accept the result. The derived block counts and grouped weights are not written, as decoding
// computes them again.
std::vector<u8> EncodeNetwork(const Network& network) {
  const NetworkShape& shape = network.shape;
  Writer w;
  for (const char c : Magic) w.put(static_cast<u8>(c), 1);
  w.put(FormatVersionOf(shape), 4);
  w.put(ArchitectureHash(shape), 4);
  for (const u32 v : {shape.featureCount, shape.l1, shape.l2, shape.l3, shape.scale}) w.put(v, 4);
  if (KingBucketed(shape)) w.put(shape.stacks, 4);
  w.putAll(network.inputBias);
  w.putAll(network.inputWeights);
  w.putAll(network.hidden1Bias);
  w.putAll(network.hidden1Weights);
  w.putAll(network.hidden2Bias);
  w.putAll(network.hidden2Weights);
  w.putAll(network.outputBias);
  w.putAll(network.outputWeights);
  // The checksum is computed before put appends it, so it covers just the bytes written so far.
  w.put(Crc32(w.bytes.data(), w.bytes.size()), 4);
  // A member is not moved from implicitly on return; without std::move the whole file would be
  // copied.
  return std::move(w.bytes);
}

// The first call decodes, and concurrent first calls wait for it; the reference stays valid until
// the program's statics are destroyed.
const NetworkLoad& BuiltInNetworkLoad() {
  // Decoded once; the embedded bytes never change while the program runs.
  static const NetworkLoad load = [] {
    const std::span<const u8> bytes = EmbeddedNetworkBytes();
    // With no embedded bytes both network and error are empty, which tells that case from a
    // refused network, whose error is set.
    return bytes.empty() ? NetworkLoad{} : DecodeNetwork(bytes, "the built-in network");
  }();
  return load;
}

// Callers share the one decoded network; the copied pointer is null when there is none.
std::shared_ptr<const Network> DefaultNetwork() { return BuiltInNetworkLoad().network; }

}  // namespace zem::nnue
