/*
 * Runs "zemtool bench" as a child process and checks the lines it prints, chiefly the node count,
 * which serves as a fingerprint of the search. Single-threaded runs must repeat that count
 * exactly, and the pruning and knowledge levels are pinned to fixed numbers; runs with helper
 * threads are checked only for shape and for a move in every position. Wrong arguments must end
 * with status 2, a network file that cannot be loaded with status 1. The tests read the output
 * through one helper that picks out a line by its prefix.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "eval/nnue/network.h"
#include "tests/book/temp_dir.h"
#include "tests/command_run.h"
#include "tests/eval/nnue_test_support.h"

namespace {

using zem::testing::CommandRun;

// Standard error is folded in: the bench prints nothing there, so the lines read stay its own.
CommandRun RunTool(const std::string& arguments) { return zem::testing::RunZemtool(arguments); }

// Returns the first line that begins with the prefix, without its newline, or "" when there is
// none. The newline put before the prefix ties the match to a line start, so the very first line
// of the text is not found. In "a\nnodes 5\n" the prefix "nodes " matches at 1, the next newline
// is at 9, and 9 - 1 - 1 = 7 characters give "nodes 5".
std::string LineStartingWith(const std::string& text, const std::string& prefix) {
  const std::size_t at = text.find("\n" + prefix);
  if (at == std::string::npos) return "";
  return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

TEST(BenchTool, TheNodeCountIsTheSameOnEveryRun) {
  const CommandRun first = RunTool("bench 3");
  const CommandRun second = RunTool("bench 3");
  ASSERT_EQ(first.status, 0);
  ASSERT_EQ(second.status, 0);
  const std::string nodes = LineStartingWith(first.output, "nodes ");
  // Two missing lines would compare equal as "", so the count must be shown to exist before the
  // runs are compared.
  ASSERT_FALSE(nodes.empty()) << first.output;
  EXPECT_EQ(nodes, LineStartingWith(second.output, "nodes "));
  EXPECT_NE(LineStartingWith(first.output, "time "), "");
  EXPECT_NE(LineStartingWith(first.output, "nps "), "");
  EXPECT_NE(first.output.find("positions 20"), std::string::npos);
  // Every position has a move to play.
  EXPECT_EQ(first.output.find("bestmove ^<^<"), std::string::npos);
}

// With helper threads the count varies; every position still gets a move.
TEST(BenchTool, SearchesWithSeveralThreads) {
  const CommandRun run = RunTool("bench 4 --threads 2");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(LineStartingWith(run.output, "threads "), "threads 2");
  EXPECT_NE(LineStartingWith(run.output, "nodes "), "");
  EXPECT_NE(run.output.find("positions 20"), std::string::npos);
  EXPECT_EQ(run.output.find("bestmove ^<^<"), std::string::npos);
  // One thread is the plain bench, in either order of the arguments.
  EXPECT_EQ(LineStartingWith(RunTool("bench --threads 1 3").output, "nodes "),
            LineStartingWith(RunTool("bench 3").output, "nodes "));
}

// A list of counts runs the set once per count and closes with one line per count; one thread
// in the series searches exactly as the plain bench does.
TEST(BenchTool, AThreadSeriesRunsInOneProcess) {
  const CommandRun run = RunTool("bench 3 --threads 1,2,1");
  ASSERT_EQ(run.status, 0) << run.output;
  // Dropping the six characters of "nodes " leaves the bare number, to be set into the longer
  // series line below.
  const std::string plainNodes = LineStartingWith(RunTool("bench 3").output, "nodes ").substr(6);
  ASSERT_FALSE(plainNodes.empty());
  const std::string first = LineStartingWith(run.output, "series threads 1 ");
  EXPECT_EQ(first.rfind("series threads 1  nodes " + plainNodes + "  time ", 0), 0u) << run.output;
  // The first count of the series stands at a ratio of 1.00 for both speed and time to depth.
  EXPECT_NE(first.find("nps x1.00"), std::string::npos) << first;
  EXPECT_NE(first.find("time to depth x1.00"), std::string::npos) << first;
  const std::string second = LineStartingWith(run.output, "series threads 2 ");
  // The ratio for two threads depends on the machine and the run, so only its presence is checked.
  EXPECT_NE(second.find(" nps x"), std::string::npos) << run.output;
  // The search for the second one-thread line starts behind the two-thread line; from the top it
  // would find the first one again. The remainder still begins with a newline, which the helper
  // needs for its match.
  const std::string third = run.output.substr(run.output.find(second) + second.size());
  EXPECT_EQ(LineStartingWith(third, "series threads 1 ").rfind("series threads 1  nodes " + plainNodes + "  time ", 0),
            0u)
      << run.output;
  // Each count searched every position and said which count it was.
  std::size_t answers = 0;
  for (std::size_t at = run.output.find("bestmove "); at != std::string::npos;
       at = run.output.find("bestmove ", at + 1)) {
    ++answers;
  }
  // Three counts in the series times 20 positions each make 60 answers.
  EXPECT_EQ(answers, 60u);
  // Checked directly because the helper does not see the first line of the output.
  EXPECT_EQ(run.output.rfind("threads 1\n", 0), 0u) << run.output;
  EXPECT_NE(run.output.find("\nthreads 2\n"), std::string::npos);
  EXPECT_EQ(run.output.find("bestmove ^<^<"), std::string::npos);
  // A series prints its node counts inside the series lines, so no line may start with "nodes ".
  EXPECT_EQ(LineStartingWith(run.output, "nodes "), "");
}

// Depths 0 and 21 lie just outside the accepted 1 to 20. Empty items in a thread list are refused
// wherever they stand, and the last list is refused for its length, since each count in it is a
// plain 1 and repeats are allowed.
TEST(BenchTool, RejectsABadDepth) {
  for (const char* arguments :
       {"bench 0", "bench x", "bench 21", "bench 3 4", "bench --threads", "bench --threads 0", "bench 3 --threads x",
        "bench --threads 100000", "bench --threads 1,", "bench --threads ,1", "bench --threads 1,,2",
        "bench --threads 1,0", "bench --threads 2,x", "bench --threads 1.2",
        "bench --threads 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1"}) {
    EXPECT_EQ(RunTool(arguments).status, 2) << arguments;
  }
}

// The rows also show that no --pruning means none, and that the option may stand before or after
// the depth. A change to the classical search moves the 143537 here and in the knowledge test
// together.
TEST(BenchTool, EachPruningLevelHasItsOwnFixedCount) {
  struct Case {
    const char* arguments;
    const char* nodes;
  };
  // Level none is the classical search: its count moves only with a change of that search.
  const Case cases[] = {
      {"bench 4", "nodes 143537"},
      {"bench 4 --pruning none", "nodes 143537"},
      {"bench --pruning small 4", "nodes 110173"},
      {"bench 4 --pruning medium", "nodes 45119"},
      {"bench 4 --pruning large", "nodes 38110"},
  };
  for (const Case& c : cases) {
    const CommandRun run = RunTool(c.arguments);
    ASSERT_EQ(run.status, 0) << c.arguments;
    EXPECT_EQ(LineStartingWith(run.output, "nodes "), c.nodes) << c.arguments;
  }
  EXPECT_EQ(LineStartingWith(RunTool("bench 2 --pruning medium").output, "pruning "), "pruning medium");
  EXPECT_EQ(LineStartingWith(RunTool("bench 2").output, "pruning "), "pruning none");
}

// Medium is the classical evaluation, the bench's default; the lesser levels have fixed counts
// of their own.
TEST(BenchTool, EachKnowledgeLevelHasItsOwnFixedCount) {
  struct Case {
    const char* arguments;
    const char* nodes;
  };
  const Case cases[] = {
      {"bench 4 --knowledge medium", "nodes 143537"},
      {"bench 4 --knowledge small", "nodes 163234"},
      {"bench --knowledge none 4", "nodes 79103"},
  };
  for (const Case& c : cases) {
    const CommandRun run = RunTool(c.arguments);
    ASSERT_EQ(run.status, 0) << c.arguments;
    EXPECT_EQ(LineStartingWith(run.output, "nodes "), c.nodes) << c.arguments;
  }
  EXPECT_EQ(LineStartingWith(RunTool("bench 2").output, "knowledge "), "knowledge medium");
}

// The same network file must give the same node count whichever of its two options comes first.
// The bad file is the first 40 bytes of the good one, so its length is all that is wrong with it.
TEST(BenchTool, SearchesWithANetworkFileAndRefusesABadOne) {
  zem::testing::TempDir dir;
  const std::vector<u8> bytes = zem::nnue::EncodeNetwork(zem::testing::RandomNetwork(9));
  const std::string good = dir.write("good.nnue", std::string(bytes.begin(), bytes.end()));
  const CommandRun first = RunTool("bench 3 --knowledge large --evalfile " + good);
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_EQ(LineStartingWith(first.output, "knowledge "), "knowledge large");
  EXPECT_EQ(first.output.find("bestmove ^<^<"), std::string::npos);
  EXPECT_EQ(LineStartingWith(first.output, "nodes "),
            LineStartingWith(RunTool("bench 3 --evalfile " + good + " --knowledge large").output, "nodes "));
  const std::string bad = dir.write("bad.nnue", std::string(bytes.begin(), bytes.begin() + 40));
  const CommandRun refused = RunTool("bench 3 --knowledge large --evalfile " + bad);
  // Status 1 marks a well-formed command whose file was refused; the malformed commands below get
  // 2.
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("network file refused: " + bad + ": truncated"), std::string::npos) << refused.output;
  for (const char* arguments : {"bench --knowledge", "bench 3 --knowledge huge", "bench 3 --evalfile"}) {
    EXPECT_EQ(RunTool(arguments).status, 2) << arguments;
  }
}

// In "bench --pruning 3" the 3 is taken as the level, not as the depth, and no level has that
// name. The last row fails for its second depth, although its level is valid.
TEST(BenchTool, RejectsABadPruningLevel) {
  for (const char* arguments :
       {"bench --pruning", "bench 3 --pruning huge", "bench --pruning 3", "bench 3 --pruning small 4"}) {
    EXPECT_EQ(RunTool(arguments).status, 2) << arguments;
  }
}

}  // namespace
