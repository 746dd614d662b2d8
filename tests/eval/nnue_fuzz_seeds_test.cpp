// The network fuzz target starts from real network files: trained ones in its seed corpus and
// the built-in one that run_fuzzers.sh puts beside them, with a size limit that lets the fuzzer
// keep and mutate inputs of their size.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "eval/nnue/network.h"
#include "support/read_file.h"

namespace zem {
namespace {

const std::string Source = ZEM_SOURCE_DIR;

std::string Bytes(const std::string& path) {
  std::string text;
  EXPECT_TRUE(ReadFile(path, text)) << path;
  return text;
}

bool DecodesAfterTheFlagByte(const std::string& input, const std::string& name) {
  if (input.empty()) return false;
  const auto* bytes = reinterpret_cast<const u8*>(input.data()) + 1;
  return nnue::DecodeNetwork(std::span<const u8>(bytes, input.size() - 1), name).network != nullptr;
}

TEST(NetworkFuzzSeeds, TheCorpusHoldsRealNetworksWithinTheFuzzersSizeLimit) {
  const std::string script = Bytes(Source + "/tests/fuzz/run_fuzzers.sh");
  std::smatch limit;
  ASSERT_TRUE(std::regex_search(script, limit, std::regex(R"re(fuzz_network\) echo "-max_len=([0-9]+)")re")))
      << "run_fuzzers.sh gives the network target no size limit (libFuzzer's default is 4096 bytes)";
  const std::size_t maxLen = std::stoul(limit[1]);
  // The built-in network, seeded by the script behind a flag byte.
  EXPECT_NE(script.find("cat data/zem.nnue"), std::string::npos);
  EXPECT_GE(maxLen, 1 + std::filesystem::file_size(Source + "/data/zem.nnue"));
  EXPECT_TRUE(DecodesAfterTheFlagByte(std::string(1, '\0') + Bytes(Source + "/data/zem.nnue"), "zem.nnue"));

  int networks = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Source + "/tests/fuzz/corpus/fuzz_network")) {
    const std::string input = Bytes(entry.path().string());
    EXPECT_LE(input.size(), maxLen) << entry.path();
    networks += DecodesAfterTheFlagByte(input, entry.path().filename().string());
  }
  EXPECT_GE(networks, 2) << "the seed corpus holds no trained network files";
}

}  // namespace
}  // namespace zem
