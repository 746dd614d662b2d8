// zemtool perft, run as a program.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/command_run.h"

namespace {

using zem::testing::CommandRun;

CommandRun runTool(const std::string& arguments) { return zem::testing::RunZemtool(arguments); }

class PerftTool : public ::testing::Test {
 protected:
  // Skipping in SetUp keeps the test body from running, so a build without the program reports
  // skipped tests and not failures.
  void SetUp() override {
    if (!std::filesystem::exists(ZEMTOOL_BINARY)) GTEST_SKIP() << "zemtool is not built";
  }
};

TEST_F(PerftTool, DivideListsRootMovesThenTimeThenTotal) {
  const CommandRun run = runTool("perft --divide 2");
  EXPECT_EQ(run.status, 0);
  // With two plies, the number beside a root move is its count of replies: black has 45 after
  // h2e2.
  EXPECT_NE(run.output.find("h2e2 45\n"), std::string::npos);
  const std::size_t time = run.output.find("time ");
  const std::size_t total = run.output.find("total 1920\n");
  ASSERT_NE(time, std::string::npos);
  ASSERT_NE(total, std::string::npos);
  EXPECT_LT(time, total);
  // The rest of the output from the total on is this one line, so nothing may be printed after it.
  EXPECT_EQ(run.output.substr(total), "total 1920\n");
}

TEST_F(PerftTool, FenInSeveralWordsWithEvasions) {
  // Unquoted, the shell passes board and side as two arguments; the quoted run below passes them
  // as one.
  const CommandRun run = runTool("perft --evasions 3 5a3/3k5/3aR4/9/5r3/5h3/9/3A1A3/5K3/2EC2E2 w");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("total 9850\n"), std::string::npos) << run.output;
  const CommandRun quoted = runTool("perft 2 '1ceak4/9/h2a5/2p1p3p/5cp2/2h2H3/6PCP/3AE4/2C6/3A1K1H1 w'");
  EXPECT_NE(quoted.output.find("total 281\n"), std::string::npos) << quoted.output;
}

TEST_F(PerftTool, BadArgumentsAreRefused) {
  // In turn: no depth, a depth that is not a number, and an unknown option.
  EXPECT_NE(runTool("perft").status, 0);
  EXPECT_NE(runTool("perft x").status, 0);
  EXPECT_NE(runTool("perft --fast 2").status, 0);
}

}  // namespace
