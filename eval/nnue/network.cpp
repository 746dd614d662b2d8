#include "eval/nnue/network.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <type_traits>

#include "eval/nnue/embedded_network.h"
#include "eval/nnue/simd.h"
#include "support/checksums.h"

namespace zem::nnue {

namespace {

constexpr char Magic[4] = {'Z', 'E', 'M', 'N'};
// Far above any network of this shape family; a larger file is not read into memory at all.
constexpr u64 MaxFileBytes = u64{64} << 20;

class Reader {
 public:
  explicit Reader(std::span<const u8> bytes) : bytes_(bytes) {}
  u32 u32le() { return static_cast<u32>(unsigned_(4)); }
  i32 i32le() { return static_cast<i32>(unsigned_(4)); }
  i16 i16le() { return static_cast<i16>(unsigned_(2)); }
  i8 i8le() { return static_cast<i8>(unsigned_(1)); }

  template <typename Values>
  void fill(Values& values, std::size_t count) {
    using T = typename Values::value_type;
    values.resize(count);
    for (T& v : values) v = static_cast<T>(unsigned_(sizeof(T)));
  }

 private:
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
  void put(u64 value, int width) {
    for (int k = 0; k < width; ++k) bytes.push_back(static_cast<u8>(value >> (8 * k)));
  }
  template <typename Values>
  void putAll(const Values& values) {
    using T = typename Values::value_type;
    for (const T v : values) put(static_cast<u64>(static_cast<std::make_unsigned_t<T>>(v)), sizeof(T));
  }
  std::vector<u8> bytes;
};

NetworkLoad Refused(std::string_view name, const std::string& reason) {
  return {nullptr, std::string(name) + ": " + reason};
}

std::string ShapeProblem(const NetworkShape& shape) {
  if (shape.featureCount != FeatureCount) {
    return "feature count " + std::to_string(shape.featureCount) + ", this engine reads " + std::to_string(FeatureCount);
  }
  if (shape.l1 == 0 || shape.l1 > MaxL1 || shape.l2 == 0 || shape.l2 > MaxHiddenWidth || shape.l3 == 0 ||
      shape.l3 > MaxHiddenWidth) {
    return "layer sizes " + ArchitectureText(shape) + " beyond what this engine computes (l1 up to " +
           std::to_string(MaxL1) + ", l2 and l3 up to " + std::to_string(MaxHiddenWidth) + ")";
  }
  if (shape.scale == 0 || shape.scale > MaxScale) {
    return "output scale " + std::to_string(shape.scale) + " outside 1.." + std::to_string(MaxScale);
  }
  return {};
}

}  // namespace

std::string ArchitectureText(const NetworkShape& shape) {
  return "features=psq" + std::to_string(shape.featureCount) + ";l1=" + std::to_string(shape.l1) +
         ";l2=" + std::to_string(shape.l2) + ";l3=" + std::to_string(shape.l3);
}

u32 ArchitectureHash(const NetworkShape& shape) { return Fnv1a32(ArchitectureText(shape)); }

u64 FileBytes(const NetworkShape& shape) {
  const u64 l1 = shape.l1, l2 = shape.l2, l3 = shape.l3;
  return HeaderBytes + 2 * l1 + 2 * u64{shape.featureCount} * l1 + 4 * l2 + l2 * 2 * l1 + 4 * l3 + l3 * l2 + 4 +
         l3 + 4;
}

NetworkLoad DecodeNetwork(std::span<const u8> bytes, std::string_view name) {
  if (bytes.size() < HeaderBytes) {
    return Refused(name, "truncated: " + std::to_string(bytes.size()) + " bytes, shorter than the " +
                             std::to_string(HeaderBytes) + "-byte header");
  }
  if (std::memcmp(bytes.data(), Magic, sizeof Magic) != 0) return Refused(name, "not a ZEM network file (wrong magic)");
  Reader header(bytes.subspan(4));
  const u32 version = header.u32le();
  if (version != FormatVersion) {
    return Refused(name, "format version " + std::to_string(version) + ", this engine reads version " +
                             std::to_string(FormatVersion));
  }
  const u32 hash = header.u32le();
  NetworkShape shape;
  shape.featureCount = header.u32le();
  shape.l1 = header.u32le();
  shape.l2 = header.u32le();
  shape.l3 = header.u32le();
  shape.scale = header.u32le();
  if (hash != ArchitectureHash(shape)) {
    return Refused(name, "wrong architecture: the architecture hash does not match the header's sizes " +
                             ArchitectureText(shape));
  }
  if (const std::string problem = ShapeProblem(shape); !problem.empty()) {
    return Refused(name, "unsupported architecture: " + problem);
  }
  const u64 expected = FileBytes(shape);
  if (bytes.size() != expected) {
    return Refused(name, std::string(bytes.size() < expected ? "truncated" : "trailing bytes") + ": " +
                             std::to_string(bytes.size()) + " bytes, the header implies " + std::to_string(expected));
  }
  const std::size_t body = bytes.size() - 4;
  Reader tail(bytes.subspan(body));
  if (tail.u32le() != Crc32(bytes.data(), body)) return Refused(name, "checksum mismatch: the file is corrupt");

  auto network = std::make_shared<Network>();
  network->shape = shape;
  Reader r(bytes.subspan(HeaderBytes));
  r.fill(network->inputBias, shape.l1);
  r.fill(network->inputWeights, static_cast<std::size_t>(shape.featureCount) * shape.l1);
  r.fill(network->hidden1Bias, shape.l2);
  r.fill(network->hidden1Weights, static_cast<std::size_t>(shape.l2) * 2 * shape.l1);
  r.fill(network->hidden2Bias, shape.l3);
  r.fill(network->hidden2Weights, static_cast<std::size_t>(shape.l3) * shape.l2);
  network->outputBias = r.i32le();
  r.fill(network->outputWeights, shape.l3);
  network->checksum = Crc32(bytes.data(), body);
  network->hidden1SixteenBitBlocks =
      SixteenBitBlocks(network->hidden1Weights.data(), static_cast<int>(2 * shape.l1), static_cast<int>(shape.l2));
  network->hidden2SixteenBitBlocks =
      SixteenBitBlocks(network->hidden2Weights.data(), static_cast<int>(shape.l2), static_cast<int>(shape.l3));
  network->hidden2WeightsByInput =
      GroupWeightsByInput(network->hidden2Weights.data(), static_cast<int>(shape.l2), static_cast<int>(shape.l3));
  return {std::move(network), {}};
}

NetworkLoad ReadNetworkFile(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return Refused(path, "cannot be read: " + error.message());
  if (size > MaxFileBytes) return Refused(path, "too large for a network file (" + std::to_string(size) + " bytes)");
  std::ifstream in(path, std::ios::binary);
  std::vector<u8> bytes(static_cast<std::size_t>(size));
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    return Refused(path, std::string("cannot be read: ") + std::strerror(errno));
  }
  return DecodeNetwork(bytes, path);
}

std::vector<u8> EncodeNetwork(const Network& network) {
  const NetworkShape& shape = network.shape;
  Writer w;
  for (const char c : Magic) w.put(static_cast<u8>(c), 1);
  w.put(FormatVersion, 4);
  w.put(ArchitectureHash(shape), 4);
  for (const u32 v : {shape.featureCount, shape.l1, shape.l2, shape.l3, shape.scale}) w.put(v, 4);
  w.putAll(network.inputBias);
  w.putAll(network.inputWeights);
  w.putAll(network.hidden1Bias);
  w.putAll(network.hidden1Weights);
  w.putAll(network.hidden2Bias);
  w.putAll(network.hidden2Weights);
  w.put(static_cast<u32>(network.outputBias), 4);
  w.putAll(network.outputWeights);
  w.put(Crc32(w.bytes.data(), w.bytes.size()), 4);
  return std::move(w.bytes);
}

const NetworkLoad& BuiltInNetworkLoad() {
  // Decoded once; the embedded bytes never change while the program runs.
  static const NetworkLoad load = [] {
    const std::span<const u8> bytes = EmbeddedNetworkBytes();
    return bytes.empty() ? NetworkLoad{} : DecodeNetwork(bytes, "the built-in network");
  }();
  return load;
}

std::shared_ptr<const Network> DefaultNetwork() { return BuiltInNetworkLoad().network; }

}  // namespace zem::nnue
