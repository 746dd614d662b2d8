/*
 * Runs the zemtool program as a child process and checks its exit status and printed text for
 * faulty command lines and for requests for help. The first test walks a table of faulty lines and
 * wants status 2, the specific complaint and a usage text for each. The second wants status 0, the
 * usage on standard output and silence on standard error. The rows do not depend on one another,
 * and a failed EXPECT lets the remaining rows run.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/command_run.h"

namespace {

using zem::testing::CommandRun;
using zem::testing::RunCommand;
using zem::testing::RunZemtool;
using zem::testing::ShellQuoted;

// Every sub-command names the wrong word and what it takes, before its usage, with status 2.
TEST(ToolArguments, AWrongWordIsNamedWithItsRange) {
  // The other words of a row are kept acceptable so that one complaint is due: --games 0 comes
  // with --out and --nodes, because leaving out either is an error with a row of its own.
  const struct {
    const char* words;
    // A piece of the expected output, not all of it. Pieces that stop after "from 1 to " leave the
    // upper limit open, so those rows hold whatever the limit is.
    const char* message;
  } cases[] = {
      {"selfplay --out x.bin --nodes 100 --games 0", "zemtool selfplay: --games takes a whole number from 1 to "},
      {"selfplay --out x.bin --nodes -5",
       "zemtool selfplay: --nodes takes a whole number from 1 to 100000000, not \"-5\""},
      {"selfplay --out x.bin --depth 0", "zemtool selfplay: --depth takes a whole number from 1 to 30, not \"0\""},
      {"selfplay --out x.bin --nodes 100 --threads 0", "zemtool selfplay: --threads takes a whole number from 1 to "},
      {"selfplay --out x.bin --nodes 100 --hash 0", "zemtool selfplay: --hash takes a whole number from 1 to 1024"},
      {"selfplay --out x.bin --nodes 100 --hash 99999999",
       "--hash takes a whole number from 1 to 1024, not \"99999999\""},
      {"selfplay --out x.bin --nodes 100 --knowledge huge",
       "zemtool selfplay: --knowledge takes none, small, medium or large, not \"huge\""},
      {"selfplay --out x.bin --nodes 100 --colour red", "zemtool selfplay: unknown argument \"--colour\""},
      {"selfplay --out x.bin --nodes 100 --seed", "zemtool selfplay: --seed needs a value"},
      {"selfplay --out x.bin", "zemtool selfplay: give one of --nodes and --depth"},
      {"selfplay --nodes 100", "zemtool selfplay: give the file to write with --out"},
      {"selfplay --stats", "zemtool selfplay: --stats needs at least one FILE"},
      {"perft 13", "zemtool perft: DEPTH takes a whole number from 0 to 12, not \"13\""},
      {"perft --fast 3", "zemtool perft: unknown argument \"--fast\""},
      {"eval --bench 9", "zemtool eval: --bench takes a whole number from 0 to 8, not \"9\""},
      {"eval --evalfile", "zemtool eval: --evalfile needs a value"},
      {"bench --knowledge q", "zemtool bench: --knowledge takes none, small, medium or large, not \"q\""},
      {"bench 0", "zemtool bench: DEPTH takes a whole number from 1 to 20, not \"0\""},
      {"bench --threads 1,0", "zemtool bench: --threads takes a whole number from 1 to "},
      {"hashclear 3", "zemtool hashclear: MB takes a whole number from 16 to "},
      {"hashclear --threads", "zemtool hashclear: --threads needs a value"},
      {"book", "zemtool book: give build or dump"},
      {"book build out.dat in.pgn --max-ply 0", "zemtool book: --max-ply takes a whole number from 1 to "},
      {"presets a.txt", "zemtool presets: give the openings file and the header to write"},
      {"match --engine cmd=a --engine cmd=b --depth 0", "zemtool match: --depth takes a whole number from 1 to 100"},
      {"no-such-command", "zemtool: unknown command \"no-such-command\""},
  };
  for (const auto& c : cases) {
    const CommandRun run = RunZemtool(c.words);
    EXPECT_EQ(run.status, 2) << c.words << "\n" << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.words << "\n" << run.output;
    EXPECT_NE(run.output.find("usage:"), std::string::npos) << c.words << "\n" << run.output;
  }
}

// --help prints the usage on standard output alone and succeeds, for zemtool and every command.
TEST(ToolArguments, HelpPrintsTheUsageToStandardOutput) {
  // Help wins over an incomplete command: "selfplay --out x.bin" alone ends with status 2, yet
  // with -h added it must succeed.
  for (const char* words : {"--help", "-h", "selfplay --help", "selfplay --out x.bin -h", "perft --help", "eval --help",
                            "bench --help", "hashclear --help", "book --help", "book build --help", "presets --help",
                            "match --help", "match --engine cmd=a --help"}) {
    // The redirection sits inside the braces, so one applied to the whole group cannot bring the
    // discarded standard error back.
    const CommandRun run = RunCommand("{ " + ShellQuoted(ZEMTOOL_BINARY) + " " + words + " 2>/dev/null; }");
    EXPECT_EQ(run.status, 0) << words << "\n" << run.output;
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the output begins with "usage:".
    EXPECT_EQ(run.output.rfind("usage:", 0), 0u) << words << "\n" << run.output;
    // With standard output discarded, text left in the result would have come from standard error.
    const CommandRun quiet = RunCommand("{ " + ShellQuoted(ZEMTOOL_BINARY) + " " + words + " >/dev/null; }");
    EXPECT_EQ(quiet.output, "") << words;
  }
}

}  // namespace
