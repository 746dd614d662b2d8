// zemtool eval --evalfile prints the network's score as one line "nnue N", the line a trainer's
// tests compare with their float model, and refuses a bad file naming it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/book/temp_dir.h"
#include "tests/command_run.h"
#include "tests/eval/eval_test_support.h"
#include "tests/eval/nnue_test_support.h"

namespace zem::testing {
namespace {

class NetworkEvalTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(ZEMTOOL_BINARY)) GTEST_SKIP() << "zemtool is not built";
    const std::vector<u8> bytes = nnue::EncodeNetwork(network);
    path = dir.write("net.nnue", std::string(bytes.begin(), bytes.end()));
  }

  zem::testing::TempDir dir;
  nnue::Network network = RandomNetwork(41);
  std::string path;
};

TEST_F(NetworkEvalTool, PrintsTheScoreOfTheDefinition) {
  const char* fens[] = {
      "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1",
      "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR b - - 0 1",
      "3k5/4a4/9/9/9/9/9/9/4R4/4K4 w - - 0 1",
      "2bakab2/9/4c4/p1p1C1p1p/9/2P6/P3P1P1P/4C1N2/4r4/R1BAKAB2 b - - 0 1",
  };
  for (const char* fen : fens) {
    auto position = NewPosition();
    position->loadFen(fen);
    const auto run = zem::testing::RunZemtool("eval --evalfile " + zem::testing::ShellQuoted(path) + " " +
                                              zem::testing::ShellQuoted(fen));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "nnue " + std::to_string(ReferenceScore(network, *position)) + "\n") << fen;
  }
}

TEST_F(NetworkEvalTool, RefusesABadFileNamingIt) {
  const std::string bad = dir.write("bad.nnue", "ZEMN but nothing more");
  const auto run = zem::testing::RunZemtool("eval --evalfile " + zem::testing::ShellQuoted(bad));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find(bad + ": truncated"), std::string::npos) << run.output;
}

// The same tree walk as the classical benchmark, so the same count of evaluations.
TEST_F(NetworkEvalTool, BenchmarksWithTheNetwork) {
  const auto run = zem::testing::RunZemtool("eval --evalfile " + zem::testing::ShellQuoted(path) + " --bench 2");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("evaluations 1965\n"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace zem::testing
