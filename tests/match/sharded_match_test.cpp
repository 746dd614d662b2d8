// A match split in three slices that GNU parallel runs at once on this machine, merged again:
// every game of the schedule once, the sum of the slices, and with engines that play
// deterministically (the scripted fake engine: ZEM's random opening entries shift its table
// enough to change a move now and then) the same summary as the match played whole.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "match/results/results_file.h"
#include "support/read_file.h"
#include "tests/match/match_output.h"
#include "tests/book/temp_dir.h"
#include "tests/command_run.h"

namespace zem::match {
namespace {

using testing::Lines;
using testing::WithoutTimes;
using zem::testing::RunCommand;
using zem::testing::ShellQuoted;
using zem::testing::TempDir;

// The counts of a summary, to add the slices' up.
struct Counts {
  std::array<int, 10> colours{};  // as red W D L, as black W D L, total W D L... the last filled below
  std::array<int, 5> pentanomial{};
  std::map<std::string, int> endings;
  int finished = 0, failures = 0, moves = 0;

  bool operator==(const Counts&) const = default;
};

Counts Read(const std::string& summary) {
  Counts c;
  for (const std::string& line : Lines(summary)) {
    int of = 0;
    char name[64];
    if (std::sscanf(line.c_str(), "games %d of %d; %63s as red %d-%d-%d, as black %d-%d-%d", &c.finished, &of, name,
                    &c.colours[0], &c.colours[1], &c.colours[2], &c.colours[3], &c.colours[4], &c.colours[5]) == 9) {
      continue;
    }
    if (line.rfind("endings:", 0) == 0) {
      std::istringstream items(line.substr(8));
      for (std::string item; std::getline(items, item, ',');) {
        const std::size_t space = item.rfind(' ');
        c.endings[item.substr(1, space - 1)] += std::stoi(item.substr(space + 1));
      }
    }
    std::sscanf(line.c_str(), "pentanomial %d-%d-%d-%d-%d", &c.pentanomial[0], &c.pentanomial[1], &c.pentanomial[2],
                &c.pentanomial[3], &c.pentanomial[4]);
    std::sscanf(line.c_str(), "moves %d,", &c.moves);
    const std::size_t colon = line.find(": ");
    if (line.find(" vs ") != std::string::npos && colon != std::string::npos) {
      std::sscanf(line.c_str() + colon + 2, "%d-%d-%d", &c.colours[6], &c.colours[7], &c.colours[8]);
      const std::size_t failures = line.rfind("failures ");
      if (failures != std::string::npos) c.failures = std::stoi(line.substr(failures + 9));
    }
  }
  return c;
}

Counts Sum(const std::vector<Counts>& parts) {
  Counts sum;
  for (const Counts& p : parts) {
    for (std::size_t i = 0; i < p.colours.size(); ++i) sum.colours[i] += p.colours[i];
    for (std::size_t i = 0; i < 5; ++i) sum.pentanomial[i] += p.pentanomial[i];
    for (const auto& [ending, n] : p.endings) sum.endings[ending] += n;
    sum.finished += p.finished;
    sum.failures += p.failures;
    sum.moves += p.moves;
  }
  return sum;
}

struct SlicedMatch {
  std::set<i32> games;  // every game in the results files, each checked to be there once
  std::vector<Counts> slices;
  testing::CommandRun merged;
};

// Plays the match in three slices by GNU parallel, each with its results file, then merges them.
SlicedMatch PlaySlices(const TempDir& dir, const std::string& match) {
  SlicedMatch out;
  // One slice, as a job runner would start it on each machine: K is the script's argument.
  const std::string slice =
      dir.write("slice.sh", match + " --shard \"$1\"/3 --results " + dir.file("results") + "\"$1\".txt >" +
                                dir.file("summary") + "\"$1\".txt 2>/dev/null\n");
  const testing::CommandRun sliced = RunCommand("parallel --will-cite -j3 sh " + slice + " ::: 1 2 3");
  EXPECT_EQ(sliced.status, 0) << sliced.output;
  std::string files;
  for (const char* k : {"1", "2", "3"}) {
    const std::string results = dir.file(std::string("results") + k + ".txt");
    std::string text, summary;
    EXPECT_TRUE(ReadFile(results, text)) << results;
    ResultsFile file;
    EXPECT_EQ(ParseResults(text, file), "") << results;
    for (const ScoredGame& game : file.games) EXPECT_TRUE(out.games.insert(game.game).second) << "game " << game.game;
    EXPECT_TRUE(ReadFile(dir.file(std::string("summary") + k + ".txt"), summary));
    out.slices.push_back(Read(summary));
    files += " " + results;
  }
  out.merged = RunCommand(ShellQuoted(ZEMTOOL_BINARY) + " match --merge" + files);
  EXPECT_EQ(out.merged.status, 0) << out.merged.output;
  return out;
}

TEST(ShardedMatch, SlicesOfZemGamesMergeIntoEveryGameOnce) {
  if (RunCommand("command -v parallel").status != 0) GTEST_SKIP() << "GNU parallel is not installed (Debian: parallel)";
  TempDir dir;
  const std::string zem = ShellQuoted(ZEM_BINARY);
  const SlicedMatch sliced =
      PlaySlices(dir, ShellQuoted(ZEMTOOL_BINARY) + " match --engine cmd=" + zem + " --engine cmd=" + zem +
                          " name=other --depth 2 --max-game 80" + " --games 14 --seed 3");
  EXPECT_EQ(sliced.games.size(), 14u);
  EXPECT_EQ(*sliced.games.rbegin(), 13);
  const Counts merged = Read(sliced.merged.output);
  EXPECT_EQ(merged, Sum(sliced.slices)) << sliced.merged.output;
  EXPECT_EQ(merged.finished, 14) << sliced.merged.output;
  EXPECT_EQ(merged.pentanomial[0] + merged.pentanomial[1] + merged.pentanomial[2] + merged.pentanomial[3] +
                merged.pentanomial[4],
            7)
      << sliced.merged.output;
}

// Two scripted engines whose moves are legal in some openings and not in others, so the games
// end in several ways; played whole at three at a time, the match gives the merge's summary.
TEST(ShardedMatch, DeterministicSlicesMergeIntoTheWholeMatch) {
  if (RunCommand("command -v parallel").status != 0) GTEST_SKIP() << "GNU parallel is not installed (Debian: parallel)";
  TempDir dir;
  // A's red moves are legal after some openings and not after others, B's black replies too: a
  // loss by an illegal move of either side, or A running out of moves ("nobestmove").
  const std::string openings = dir.write("openings.txt", "h0g2 h9g7\nh2e2 h9g7\nb0c2 b9c7\nc3c4 c6c5\nb0c2 h7e7\n");
  const std::string fake = ShellQuoted(FAKE_ENGINE_BINARY);
  const std::string match = ShellQuoted(ZEMTOOL_BINARY) + " match --engine cmd=" + fake +
                            " name=a 'args=h2e2 h0g2 i0h0' --engine cmd=" + fake +
                            " name=b 'args=h9g7 b9c7 i9h9' --depth 1 --games 30 --seed 5 --openings " + openings;
  const SlicedMatch sliced = PlaySlices(dir, match);
  EXPECT_EQ(sliced.games.size(), 30u);
  EXPECT_EQ(Read(sliced.merged.output), Sum(sliced.slices)) << sliced.merged.output;
  const testing::CommandRun whole = RunCommand("(" + match + " --concurrency 3 2>/dev/null)");
  ASSERT_EQ(whole.status, 0) << whole.output;
  EXPECT_EQ(WithoutTimes(sliced.merged.output), WithoutTimes(whole.output)) << sliced.merged.output << "\n"
                                                                            << whole.output;
  // More than one kind of ending, so that the comparison says something.
  EXPECT_GE(Read(whole.output).endings.size(), 2u) << whole.output;
}

}  // namespace
}  // namespace zem::match
