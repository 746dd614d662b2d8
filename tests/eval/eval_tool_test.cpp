// zemtool eval prints one item per line and ends with "score N", the full evaluation.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "tests/command_run.h"
#include "tests/eval/eval_test_support.h"

namespace zem::testing {
namespace {

// Runs the built zemtool with "eval", splits its output into keys and values, and compares them
// with known numbers or with the library's own score. RunEvalTool does the running and parsing and
// hands back a ToolRun; the fixture skips a test when the binary is absent. Parsing reports no
// errors of its own: unexpected output shows up as a missing key or a wrong last line.
struct ToolRun {
  std::map<std::string, std::string> items;  // key words -> value
  std::string lastLine;
  int status = -1;
};

ToolRun RunEvalTool(const std::string& arguments) {
  ToolRun run;
  const zem::testing::CommandRun command = zem::testing::RunZemtool("eval " + arguments);
  std::size_t begin = 0;
  while (begin < command.output.size()) {
    std::size_t end = command.output.find('\n', begin);
    if (end == std::string::npos) end = command.output.size();
    std::string text = command.output.substr(begin, end - begin);
    begin = end + 1;
    while (!text.empty() && text.back() == '\r') text.pop_back();
    // The last space divides key from value, so "sidescore red 968" gives the key "sidescore red"
    // and the value "968". A line without a space is no item but still becomes lastLine.
    const std::size_t space = text.rfind(' ');
    if (space != std::string::npos) run.items[text.substr(0, space)] = text.substr(space + 1);
    run.lastLine = text;
  }
  run.status = command.status;
  return run;
}

class EvalTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(ZEMTOOL_BINARY)) GTEST_SKIP() << "zemtool is not built";
  }
};

TEST_F(EvalTool, StartPosition) {
  const ToolRun run = RunEvalTool("");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.lastLine, "score 4");
  const std::map<std::string, std::string> expected = {
      {"side", "red"},
      {"phase", "66"},
      {"attack red", "0"},
      {"attack black", "0"},
      {"sidescore red", "968"},
      {"sidescore black", "968"},
      {"tempo", "4"},
      {"palace red", "0"},
      {"palace black", "0"},
      {"pins red", "0"},
      {"pins black", "0"},
      {"rookmobility red", "4"},
      {"rookmobility black", "4"},
      {"knightmobility red", "-10"},
      {"knightmobility black", "-10"},
      {"lazy", "4"},
  };
  // Looking the key up with count first keeps at from throwing, so an item that was not printed
  // compares as "missing" and the loop goes on.
  for (const auto& [key, value] : expected)
    EXPECT_EQ(run.items.count(key) ? run.items.at(key) : "missing", value) << key;
}

TEST_F(EvalTool, ScoreOfAFenMatchesTheLibrary) {
  const std::string fen = "4kab2/4a4/4b4/9/4c4/9/4P4/4N4/R3A4/3AK4 b - - 0 1";
  // The FEN contains spaces, so the quotes keep it one argument.
  ToolRun run = RunEvalTool("'" + fen + "'");
  EXPECT_EQ(run.status, 0);
  auto position = PreparedFen(fen);
  EXPECT_EQ(run.lastLine, "score " + std::to_string(FullScore(*position)));
  EXPECT_EQ(run.items["side"], "black");
}

}  // namespace
}  // namespace zem::testing
