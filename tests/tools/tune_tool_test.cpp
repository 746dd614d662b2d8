// zemtool tune through the binary: its arguments, and a few tiny runs of real games, alone and
// in two slices side by side.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <string>

#include "tests/book/temp_dir.h"
#include "tests/command_run.h"

namespace {

using zem::testing::CommandRun;
using zem::testing::RunCommand;
using zem::testing::RunZemtool;
using zem::testing::ShellQuoted;

using zem::testing::FileContents;

// The shell joins cmd= and the quoted path into one word, so a path with blanks stays one value.
std::string Engine() { return "--engine cmd=" + ShellQuoted(ZEM_BINARY); }

// Two pairs an iteration at depth 1, on two workers.
std::string Tiny(const std::string& state) {
  // The iterations and the seed are left to the caller; without --seed the state file shows seed
  // 1. Two pairs are four games, the games=4 of the results files.
  return Engine() + " --state " + ShellQuoted(state) +
         " --depth 1 --pairs 2 --concurrency 2 --params lmrBase100,futilityBase";
}

TEST(TuneTool, HelpGoesToStandardOutput) {
  // Standard error is left out.
  const CommandRun help = RunCommand(ShellQuoted(ZEMTOOL_BINARY) + " tune --help 2>/dev/null; exit $?");
  // The "exit $?" in the command hands on the tool's own status.
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 can only match at the very start, so this tests how the output begins;
  // the tests below use it the same way.
  EXPECT_EQ(help.output.rfind("usage: zemtool tune --engine", 0), 0u) << help.output;
  EXPECT_NE(help.output.find("lmrBase100, lmrDivisor100"), std::string::npos) << help.output;
}

TEST(TuneTool, AWrongArgumentIsNamedWithWhatItTakes) {
  // The directory isn't expected to exist, so a run that wrongly got past its arguments would have
  // nowhere to save a state.
  const std::string state = " --state /nonexistent/s";
  // The words follow "tune" on the command line; the problem is the beginning of the expected
  // message and may stop before its end.
  struct Case {
    std::string words;
    std::string problem;
  };
  // Each row has a single fault, so the message can only be about that one. Numbers lie just
  // outside their range where they can, such as 10001 pairs of at most 10000. The last row spells
  // out the list of parameter names, so a name added to or removed from it changes this text too.
  const Case cases[] = {
      {Engine() + state + " --depth 1", "give the iterations with --iterations"},
      {Engine() + " --iterations 2 --depth 1", "give the state file with --state"},
      {state + " --iterations 2 --depth 1", "give the engine with --engine cmd=PATH"},
      {Engine() + state + " --iterations 2", "give a limit: --tc, --depth or --movetime"},
      {Engine() + state + " --iterations 0 --depth 1",
       "--iterations takes a whole number from 1 to 1000000, not \"0\""},
      {Engine() + state + " --iterations 2 --depth 1 --pairs 10001",
       "--pairs takes a whole number from 1 to 10000, not \"10001\""},
      {Engine() + state + " --iterations 2 --depth 1 --seed x", "--seed takes a whole number"},
      {Engine() + state + " --iterations 2 --depth 1 --shard 3/2",
       "--shard takes K/N with 1 <= K <= N <= 1000, not \"3/2\""},
      {Engine() + state + " --iterations 2 --depth 1 --shard 2", "--shard takes K/N"},
      {Engine() + state + " --iterations 2 --depth 1 --stability", "--stability needs a value"},
      {Engine() + state + " --iterations 2 --depth 1 --games 4", "--games is not a tune argument"},
      {Engine() + state + " --iterations 2 --depth 1 --sprt elo0=0 elo1=5", "--sprt is not a tune argument"},
      {Engine() + " " + Engine() + state + " --iterations 2 --depth 1", "--engine given more than once"},
      {Engine() + state + " --iterations 2 --depth 0", "--depth takes a whole number from 1 to 100, not \"0\""},
      {Engine() + state + " --iterations 2 --depth 1 --colour red", "unknown argument \"--colour\""},
      {Engine() + state + " --iterations 2 --depth 1 --params lmrBase100,nosuch",
       "--params takes names from lmrBase100, lmrDivisor100, reverseFutilityMargin, futilityBase, futilityPerPly, "
       "lateMovePruningBase, nullDepthDivisor, razorMargin, probCutMargin, reductionDivisor, pruningMargin, not "
       "\"nosuch\""},
  };
  for (const Case& c : cases) {
    const CommandRun run = RunZemtool("tune " + c.words);
    EXPECT_EQ(run.status, 2) << c.words;
    // The problem has to come first, ahead of the usage, so that it isn't lost below a long text.
    EXPECT_EQ(run.output.rfind("zemtool tune: " + c.problem, 0), 0u) << c.words << "\n" << run.output;
    EXPECT_NE(run.output.find("usage: zemtool tune"), std::string::npos) << c.words;
  }
}

// Two iterations of real games: the state after each, one results file an iteration, the values
// as the table spells them; given again it goes on, and refuses another seed.
TEST(TuneTool, ATinyRunPlaysItsIterationsAndGoesOn) {
  zem::testing::TempDir dir;
  const std::string state = dir.file("run.state");
  const CommandRun run = RunZemtool("tune " + Tiny(state) + " --iterations 2 --openings " +
                                    ShellQuoted(std::string(ZEM_SOURCE_DIR) + "/data/openings.txt"));
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("iteration 1/2  result "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("iteration 2/2  result "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("values after 2 iterations, as the large row of search/pruning.h spells them:\n"
                            "                 .lmrBase100 = "),
            std::string::npos)
      << run.output;
  const std::string text = FileContents(state);
  // The iteration stored is the number finished, 2, and so also the zero-based number of the next
  // one to play.
  EXPECT_EQ(text.rfind("spsa state 1\nseed\t1\niteration\t2\n", 0), 0u) << text;
  // File names count iterations from 0 while the printed lines count from 1: "iteration 2/2" is
  // the file iteration-000001.
  for (const char* file : {"iteration-000000-shard-1-of-1.txt", "iteration-000001-shard-1-of-1.txt"}) {
    // Without --dir the results go to a directory named after the state file with ".games" added.
    const std::string results = FileContents(dir.file(std::string("run.state.games/") + file));
    EXPECT_EQ(results.rfind("zemtool match results 2\nmatch\ta=plus\tb=minus\tgames=4\tshard=1/1\t", 0), 0u) << results;
  }

  // --iterations is the total and not an addition: 3 after 2 finished ones plays just one more.
  const CommandRun more = RunZemtool("tune " + Tiny(state) + " --iterations 3");
  ASSERT_EQ(more.status, 0) << more.output;
  EXPECT_NE(more.output.find("going on from " + state + " after 2 iterations:"), std::string::npos) << more.output;
  // A finished iteration must not be played again.
  EXPECT_EQ(more.output.find("iteration 2/3"), std::string::npos) << more.output;
  EXPECT_NE(more.output.find("iteration 3/3  result "), std::string::npos) << more.output;

  // --show needs neither an engine nor a limit, and prints the values without playing.
  const CommandRun show = RunZemtool("tune --state " + ShellQuoted(state) + " --show");
  EXPECT_EQ(show.status, 0);
  EXPECT_EQ(show.output.rfind("values after 3 iterations", 0), 0u) << show.output;

  const std::string before = FileContents(state);
  // Four iterations leave one to play, so the refusal comes from the seed and not from a finished
  // run.
  const CommandRun other = RunZemtool("tune " + Tiny(state) + " --iterations 4 --seed 9");
  EXPECT_EQ(other.status, 2);
  EXPECT_NE(other.output.find("cannot go on from " + state + ": it was made with another --seed 9 (the file's is 1)"),
            std::string::npos)
      << other.output;
  EXPECT_EQ(FileContents(state), before);
}

// Two slices side by side over a shared directory: each plays its half of every iteration, and
// both take the same steps.
TEST(TuneTool, SlicesOverASharedDirectoryStayInStep) {
  zem::testing::TempDir dir;
  // Both slices must be given the same directory and iterations; the blank at the end separates
  // them from the --shard added below.
  const std::string games = " --dir " + ShellQuoted(dir.file("shared")) + " --iterations 2 ";
  auto slice = [&](int k) {
    // Each slice needs the other's results to go on, so both must run at once. std::launch::async
    // ensures that; a deferred task would start only at its get(), and the first would wait for a
    // second not yet started. k is copied because the parameter is gone once slice returns, while
    // dir and games outlive both tasks.
    return std::async(std::launch::async, [&, k] {
      return RunZemtool("tune " + Tiny(dir.file("machine" + std::to_string(k) + ".state")) + games + "--shard " +
                        std::to_string(k) + "/2");
    });
  };
  // Both futures are held before either get(): the destructor of a future from std::async waits
  // for its task, so a dropped one would block here.
  auto one = slice(1);
  auto two = slice(2);
  const CommandRun first = one.get();
  const CommandRun second = two.get();
  ASSERT_EQ(first.status, 0) << first.output;
  ASSERT_EQ(second.status, 0) << second.output;
  // Each slice saves a state of its own, so equal files mean that both drew the same results from
  // the shared games.
  EXPECT_EQ(FileContents(dir.file("machine1.state")), FileContents(dir.file("machine2.state")));
  for (int k = 1; k <= 2; ++k) {
    // The second and last iteration: both slices' files must be there, each marked with its own
    // shard.
    const std::string results =
        FileContents(dir.file("shared/iteration-000001-shard-" + std::to_string(k) + "-of-2.txt"));
    EXPECT_NE(results.find("\tshard=" + std::to_string(k) + "/2\t"), std::string::npos) << results;
  }
  // A slice's file that holds another match's games is refused, not waited for.
  const CommandRun again = RunZemtool("tune " + Tiny(dir.file("machine3.state")) + games + "--shard 1/2 --seed 5");
  EXPECT_EQ(again.status, 2) << again.output;
}

}  // namespace
