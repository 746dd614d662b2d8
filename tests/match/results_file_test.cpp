// Results files and their merge: slices that cover the schedule once, a file read back as it
// was written, and the merge's refusals.
#include <gtest/gtest.h>

#include <set>

#include "match/results/results_file.h"
#include "support/checksums.h"
#include "match/results/results_merge.h"
#include "match/results/results_resume.h"

namespace zem::match {
namespace {

// A slice takes whole pairs in turn: game g belongs to slice (g / 2) % shards + 1. With 3 slices,
// games 0 and 1 go to slice 1, 2 and 3 to slice 2, 4 and 5 to slice 3, and 6 and 7 to slice 1
// again. An odd number of games leaves half a pair at the end, and with more slices than pairs
// some slices are empty.
TEST(ResultsFile, SlicesCoverTheScheduleOnceWithWholePairs) {
  for (const i32 games : {1, 2, 7, 40, 101}) {
    for (const i32 shards : {1, 2, 3, 7, 60}) {
      // A multiset, so that a game dealt to two slices is counted twice instead of disappearing.
      std::multiset<i32> all;
      for (i32 shard = 1; shard <= shards; ++shard) {
        for (const i32 game : SliceGames(games, shard, shards)) {
          all.insert(game);
          EXPECT_EQ((game / 2) % shards, shard - 1) << games << " " << shard << "/" << shards;
        }
      }
      // The size rules out games beyond the schedule, which the count of each scheduled game below
      // would not notice.
      ASSERT_EQ(all.size(), std::size_t(games)) << games << " " << shards;
      for (i32 game = 0; game < games; ++game) EXPECT_EQ(all.count(game), 1u) << game;
    }
  }
}

// Without play settings this is a heading of version 1. The refusals below rely on its 12 games,
// and the blank in A's name must survive the tab-separated line.
ResultsHeading Heading(i32 shard, i32 shards) {
  ResultsHeading h;
  h.a = "new zem";
  h.b = "old";
  h.games = 12;
  h.shard = shard;
  h.shards = shards;
  h.seed = 7;
  h.openingsHash = Fnv1a64("h2e2 h9g7\n");
  h.sprt = SprtBounds{-1.5, 4, 0.05, 0.1};
  return h;
}

// The heading of a runner of this version, which records how the games are played.
ResultsHeading Played(i32 shard, i32 shards, const std::string& control, u64 rulesHash = 1) {
  ResultsHeading h = Heading(shard, shards);
  // Setting this is what makes the formatted heading version 2, with its tc= and play= fields.
  h.play = PlaySettings{control, rulesHash};
  return h;
}

// The index counts from 0, while files and messages count from 1. A plays red in the even games,
// and points are A's: 2 for a win, 1 for a draw, 0 for a loss. A note turns the game into a
// failure.
ScoredGame Game(i32 index, i32 points, const std::string& note = "") {
  return {index, index % 2 == 0, points, note.empty() ? "checkmate" : "failure: illegal move", note, 30};
}

// Each line carries the runner's time up to then, not the game's own: three games are written with
// 0.25, 0.5 and 0.75. The last line therefore holds the time of the whole file.
std::string FileText(const ResultsHeading& h, const std::vector<ScoredGame>& games) {
  std::string text = FormatResultsHeading(h);
  double cpu = 0;
  for (const ScoredGame& g : games) text += FormatResultLine(g, cpu += 0.25);
  return text;
}

TEST(ResultsFile, ReadBackAsWritten) {
  const std::vector<ScoredGame> games = {Game(0, 2), Game(1, 1, "failure in game 2 (illegal move): old:\tbad"),
                                         Game(6, 0)};
  ResultsFile file;
  ASSERT_EQ(ParseResults(FileText(Heading(1, 3), games), file), "");
  // The slice number may differ within a match, the number of slices may not.
  EXPECT_TRUE(file.heading.SameMatch(Heading(2, 3)));
  EXPECT_FALSE(file.heading.SameMatch(Heading(1, 2)));
  EXPECT_EQ(file.heading.shard, 1);
  EXPECT_EQ(file.heading.a, "new zem");
  EXPECT_EQ(file.heading.seed, std::optional<u64>(7));
  ASSERT_TRUE(file.heading.sprt.has_value());
  EXPECT_EQ(file.heading.sprt->elo0, -1.5);
  EXPECT_EQ(file.heading.sprt->beta, 0.1);
  ASSERT_EQ(file.games.size(), 3u);
  EXPECT_EQ(file.games[1].game, 1);
  EXPECT_FALSE(file.games[1].aRed);
  EXPECT_EQ(file.games[1].points, 1);
  EXPECT_EQ(file.games[1].failureNote, "failure in game 2 (illegal move): old: bad");  // the tab is a blank
  EXPECT_EQ(file.games[2].moves, 30);
  EXPECT_DOUBLE_EQ(file.runnerCpuSeconds, 0.75);
  // A last line cut short by a kill is left out.
  const std::string text = FileText(Heading(1, 3), games);
  // The five bytes cut off include the line end, so the third game no longer counts as written.
  // This is no error, and the two games left show that a parse replaces what the file object held
  // before.
  ASSERT_EQ(ParseResults(text.substr(0, text.size() - 5), file), "");
  EXPECT_EQ(file.games.size(), 2u);
  EXPECT_EQ(ParseResults("game\t0\n", file), "not a results file of zemtool match");
  EXPECT_EQ(ParseResults(text + "game\t2\t1\tA\t3\t30\tx\t\t0.1\n", file), "line 6: not a game result");
  // The second number is the game's pair and must agree with the first. Game 3 has index 2 and so
  // is in pair 2 / 2 + 1 = 2: a 1 is refused here, and the same line with a 2 is accepted below.
  EXPECT_EQ(ParseResults(text + "game\t3\t1\tA\t2\t30\tx\t\t0.1\n", file), "line 6: not a game result");
  ASSERT_EQ(ParseResults(text + "game\t3\t2\tA\t2\t30\tx\t\t0.1\n", file), "");
  EXPECT_EQ(file.games.back().game, 2);
}

// Whatever a heading holds is read back from its line and spelt the same again; a heading
// without play settings is the first version's.
TEST(ResultsFile, HeadingRoundTripsThroughFormatAndParse) {
  auto plain = [](ResultsHeading h) {
    h.seed.reset();
    h.sprt.reset();
    return h;
  };
  // The rules hashes include 0, all bits set and one with a leading zero digit, since the field
  // has a fixed width of 16 hex digits and must keep its zeros.
  const struct {
    const char* name;
    ResultsHeading heading;
    const char* firstLine;
  } cases[] = {
      {"no play settings", Heading(2, 3), "zemtool match results 1"},
      {"no play settings, seed or ratio test", plain(Heading(1, 1)), "zemtool match results 1"},
      {"a clock", Played(2, 3, "10+0.1", 0x0123456789abcdefULL), "zemtool match results 2"},
      {"moves per period", Played(1, 1, "40/60", 0), "zemtool match results 2"},
      {"a depth", Played(3, 3, "depth 4", ~0ULL), "zemtool match results 2"},
      {"a move time", plain(Played(1, 2, "movetime 500")), "zemtool match results 2"},
      {"each engine's own", Played(1, 7, "A 12345.678+0.001, B depth 4"), "zemtool match results 2"},
  };
  for (const auto& c : cases) {
    const std::string text = FormatResultsHeading(c.heading);
    EXPECT_TRUE(text.starts_with(std::string(c.firstLine) + "\nmatch\t")) << c.name << "\n" << text;
    ResultsFile file;
    ASSERT_EQ(ParseResults(text, file), "") << c.name << "\n" << text;
    EXPECT_TRUE(file.heading.SameMatch(c.heading)) << c.name;
    // SameMatch does not look at the slice number, so it is compared on its own.
    EXPECT_EQ(file.heading.shard, c.heading.shard) << c.name;
    EXPECT_EQ(file.heading.play, c.heading.play) << c.name;
    // Formatting what was parsed must give the same text, which also catches a field that the
    // comparisons above pass over.
    EXPECT_EQ(FormatResultsHeading(file.heading), text) << c.name;
    EXPECT_TRUE(file.games.empty()) << c.name;
  }
  // Each version with its own fields only.
  const std::string withPlay = FormatResultsHeading(Played(1, 1, "10+0.1"));
  const std::string withoutPlay = FormatResultsHeading(Heading(1, 1));
  const std::size_t lineEnd = withPlay.find('\n');
  // In order: a version 2 first line over a version 1 heading, the reverse, a hash too short, a
  // hash with a character too many, an empty control, and the two play fields swapped. The cuts at
  // the last tab work because play= is the last field.
  const std::string broken[] = {
      withPlay.substr(0, lineEnd) + withoutPlay.substr(withoutPlay.find('\n')),
      withoutPlay.substr(0, withoutPlay.find('\n')) + withPlay.substr(lineEnd),
      withPlay.substr(0, withPlay.rfind('\t')) + "\tplay=12345\n",
      withPlay.substr(0, withPlay.rfind('\t')) + "\tplay=0000000000000001x\n",
      withPlay.substr(0, withPlay.rfind("\ttc=")) + "\ttc=\tplay=0000000000000001\n",
      withPlay.substr(0, withPlay.rfind("\ttc=")) + "\tplay=0000000000000001\ttc=10+0.1\n",
  };
  for (const std::string& text : broken) {
    ResultsFile file;
    EXPECT_EQ(ParseResults(text, file), "line 2: not a match heading") << text;
  }
}

// With two slices, the first holds pairs 0 and 2 and the second pair 1. The first file lists game
// 1 before game 0, as games that run side by side may finish in any order.
TEST(ResultsMerge, SumOfTheSlicesInScheduleOrder) {
  ResultsHeading plain = Heading(1, 2);
  plain.sprt.reset();
  ResultsHeading second = plain;
  second.shard = 2;
  std::vector<ResultsFile> files(2);
  ASSERT_EQ(ParseResults(FileText(plain, {Game(1, 0), Game(0, 2), Game(4, 1)}), files[0]), "");
  ASSERT_EQ(ParseResults(FileText(second, {Game(2, 2), Game(3, 2, "failure in game 4 (illegal move): x")}), files[1]),
            "");
  Scoreboard board;
  double cpu = 0;
  ASSERT_EQ(MergeSlices(files, {"one", "two"}, board, cpu), "");
  EXPECT_EQ(board.finished, 5);
  EXPECT_EQ(board.total.wins, 3);
  EXPECT_EQ(board.total.draws, 1);
  // Indexed by A's points in a pair. Games 0 and 1 give 2 + 0 = 2, games 2 and 3 give 2 + 2 = 4.
  // Game 4 has no partner yet, so it counts in the totals but not here.
  EXPECT_EQ(board.pentanomial.counts, (std::array<i32, 5>{0, 0, 1, 0, 1}));
  EXPECT_EQ(board.failures, 1);
  // The last running time of each file is added: three lines of 0.25 and two of 0.25.
  EXPECT_DOUBLE_EQ(cpu, 0.75 + 0.5);
}

// Under a ratio test the merge counts as one runner playing the games in order would: every
// pair won decides it at the 16th, and the games after it count for nothing.
TEST(ResultsMerge, RatioTestStopsWhereOneRunnerWould) {
  ResultsHeading h = Heading(1, 2);
  h.games = 100;
  h.sprt = SprtBounds{0, 10, 0.05, 0.05};
  ResultsHeading h2 = h;
  h2.shard = 2;
  std::vector<ScoredGame> one, two;
  // Pairs are dealt by the same rule as the slices, or the merge would refuse the games. The first
  // 16 pairs then come half from each file, so reading one file to its end before the other would
  // count the wrong games.
  for (i32 game = 0; game < 100; ++game) ((game / 2) % 2 == 0 ? one : two).push_back(Game(game, 2));
  std::vector<ResultsFile> files(2);
  ASSERT_EQ(ParseResults(FileText(h, one), files[0]), "");
  ASSERT_EQ(ParseResults(FileText(h2, two), files[1]), "");
  Scoreboard board;
  double cpu = 0;
  ASSERT_EQ(MergeSlices(files, {"one", "two"}, board, cpu), "");
  EXPECT_EQ(board.verdict, SprtVerdict::AcceptH1);
  // The files hold 100 games, of which the 32 up to the verdict are counted.
  EXPECT_EQ(board.finished, 2 * SprtMinimumPairs);
}

ResultsHeading Reseeded(i32 shard, i32 shards) {
  ResultsHeading h = Heading(shard, shards);
  h.seed = 8;
  return h;
}

// Messages number the games from 1, so index 2 is reported as game 3. Index 12 would fall to slice
// 1 by its pair (6 % 3 = 0) and is refused because the match ends at index 11. In the last case f1
// has no settings to compare, so f3 is held against f2, the first file that has some.
TEST(ResultsMerge, Refusals) {
  ResultsHeading other = Heading(2, 3);
  other.b = "another";
  const struct {
    const char* name;
    std::vector<std::string> texts;
    std::string problem;
  } cases[] = {
      {"another match",
       {FileText(Heading(1, 3), {}), FileText(other, {})},
       "f2: not a slice of the same match as f1 (b=another in f2, b=old in f1)"},
      {"another slicing and seed",
       {FileText(Heading(1, 3), {}), FileText(Reseeded(2, 4), {})},
       "f2: not a slice of the same match as f1 (slices of 4 in f2, of 3 in f1; seed=8 in f2, seed=7 in f1)"},
      {"a slice twice", {FileText(Heading(2, 3), {}), FileText(Heading(2, 3), {})}, "f1 and f2 are both slice 2/3"},
      {"a game twice", {FileText(Heading(1, 3), {Game(0, 2), Game(0, 1)})}, "game 1 is in f1 twice"},
      {"a game outside its slice", {FileText(Heading(1, 3), {Game(2, 2)})}, "f1: game 3 is not in slice 1/3"},
      {"a game outside the match", {FileText(Heading(1, 3), {Game(12, 2)})}, "f1: game 13 is not in slice 1/3"},
      {"another control",
       {FileText(Played(1, 3, "10+0.1"), {}), FileText(Played(2, 3, "depth 4"), {})},
       "f2: not played under the same settings as f1 (tc=depth 4 in f2, tc=10+0.1 in f1)"},
      {"other init lines or rules",
       {FileText(Played(1, 3, "10+0.1"), {}), FileText(Played(2, 3, "10+0.1", 2), {})},
       "f2: not played under the same settings as f1 (the dialects, init lines or game rules differ)"},
      {"an old slice, then two that differ",
       {FileText(Heading(1, 3), {}), FileText(Played(2, 3, "10+0.1"), {}),
        FileText(Played(3, 3, "A 5+0, B 10+0.1"), {})},
       "f3: not played under the same settings as f2 (tc=A 5+0, B 10+0.1 in f3, tc=10+0.1 in f2)"},
  };
  for (const auto& c : cases) {
    std::vector<ResultsFile> files(c.texts.size());
    std::vector<std::string> names;
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      // Each text must parse without complaint, so that the refusal comes from the merge.
      ASSERT_EQ(ParseResults(c.texts[i], files[i]), "") << c.name;
      std::string name = "f";
      name += std::to_string(i + 1);
      names.push_back(name);
    }
    Scoreboard board;
    double cpu = 0;
    EXPECT_EQ(MergeSlices(files, names, board, cpu), c.problem) << c.name;
  }
}

// Slices of files written before the play settings were recorded merge as before, with each
// other and with newer ones: nothing in them can be checked.
TEST(ResultsMerge, SlicesWithoutPlaySettingsMergeUnchecked) {
  const std::vector<ScoredGame> games[3] = {{Game(0, 2), Game(1, 1)}, {Game(2, 0), Game(3, 2)}, {Game(4, 1)}};
  // Heading i is paired with games[i], so the headings must come in slice order, three at most.
  // The checks inside are EXPECT because gtest's ASSERT needs a function that returns void.
  auto board = [&](const std::vector<ResultsHeading>& headings) {
    std::vector<ResultsFile> files(headings.size());
    for (std::size_t i = 0; i < headings.size(); ++i) {
      EXPECT_EQ(ParseResults(FileText(headings[i], games[i]), files[i]), "");
    }
    Scoreboard merged;
    double cpu = 0;
    EXPECT_EQ(MergeSlices(files, {"f1", "f2", "f3"}, merged, cpu), "");
    return merged;
  };
  const Scoreboard played = board({Played(1, 3, "10+0.1"), Played(2, 3, "10+0.1"), Played(3, 3, "10+0.1")});
  EXPECT_EQ(played.finished, 5);
  // No file with settings, one between two without, and one without between two that agree.
  const std::vector<ResultsHeading> mixes[] = {
      {Heading(1, 3), Heading(2, 3), Heading(3, 3)},
      {Heading(1, 3), Played(2, 3, "10+0.1"), Heading(3, 3)},
      {Played(1, 3, "depth 4"), Heading(2, 3), Played(3, 3, "depth 4")},
  };
  for (const auto& headings : mixes) {
    const Scoreboard merged = board(headings);
    EXPECT_EQ(merged.finished, played.finished);
    EXPECT_EQ(merged.pentanomial.counts, played.pentanomial.counts);
    EXPECT_EQ(merged.total.wins, played.total.wins);
    EXPECT_EQ(merged.total.draws, played.total.draws);
  }
}

// What a runner started again finds in its results file: where to append, and what it holds.
TEST(ResultsResume, WhatAFileHoldsOfTheMatch) {
  const ResultsHeading h = Heading(2, 3);
  const std::string text = FileText(h, {Game(2, 2), Game(3, 0), Game(8, 1)});
  const std::size_t heading = FormatResultsHeading(h).size();
  // wholeLength is the end of the last complete line, where the next game is to be written. Half a
  // line after three games leaves it at text.size(), and a heading without its line end counts as
  // nothing, giving 0 rather than an error.
  const struct {
    const char* name;
    std::string text;
    bool resume;
    std::size_t games, wholeLength;
  } cases[] = {
      {"no file yet", "", false, 0, 0},
      {"a heading cut short", text.substr(0, heading - 1), false, 0, 0},
      {"the heading alone", text.substr(0, heading), true, 0, heading},
      {"three games", text, true, 3, text.size()},
      {"and half a line", text + "game\t9\t5", true, 3, text.size()},
  };
  for (const auto& c : cases) {
    ResumePoint point;
    ASSERT_EQ(ParseResumePoint(c.text, h, point), "") << c.name;
    EXPECT_EQ(point.resume, c.resume) << c.name;
    EXPECT_EQ(point.file.games.size(), c.games) << c.name;
    EXPECT_EQ(point.wholeLength, c.wholeLength) << c.name;
  }
  // A name is compared as the file spells it, so a tab in it does not make it another match.
  ResultsHeading tabbed = h;
  tabbed.b = "old\tbuild";
  ResumePoint point;
  EXPECT_EQ(ParseResumePoint(FileText(tabbed, {Game(2, 2)}), tabbed, point), "");
  EXPECT_TRUE(point.resume);
  ResultsHeading other = h;
  other.a = "x";
  other.openingsHash = 1;
  // Differences are listed in the order of the heading's fields. The sixth field is the openings'
  // hash, and substr(9) drops its "openings=".
  EXPECT_EQ(ParseResumePoint(text, other, point),
            "another match (a=new zem in the file, a=x here; openings=" + HeadingFields(h)[5].substr(9) +
                " in the file, openings=0000000000000001 here)");
}

// A file that records its play settings is held to them; one that does not is resumed, as
// nothing in it can be checked.
TEST(ResultsResume, PlaySettingsAreCheckedWhenTheFileHasThem) {
  const ResultsHeading here = Played(2, 3, "10+0.1");
  const struct {
    const char* name;
    ResultsHeading inFile;
    std::string problem;
  } cases[] = {
      {"the same settings", Played(2, 3, "10+0.1"), ""},
      {"no play settings", Heading(2, 3), ""},
      {"another clock", Played(2, 3, "5+0.05"), "another match (tc=5+0.05 in the file, tc=10+0.1 here)"},
      {"another rule", Played(2, 3, "10+0.1", 9), "another match (the dialects, init lines or game rules differ)"},
      {"another opponent and depth",
       [] {
         ResultsHeading h = Played(2, 3, "depth 4");
         h.b = "older";
         return h;
       }(),
       "another match (b=older in the file, b=old here; tc=depth 4 in the file, tc=10+0.1 here)"},
  };
  for (const auto& c : cases) {
    ResumePoint point;
    EXPECT_EQ(ParseResumePoint(FileText(c.inFile, {Game(2, 2)}), here, point), c.problem) << c.name;
    EXPECT_EQ(point.resume, c.problem.empty()) << c.name;
    if (c.problem.empty()) {
      // The file's own settings are kept: when it has none, the ones of the present run are not
      // filled in.
      EXPECT_EQ(point.file.heading.play, c.inFile.play) << c.name;
    }
  }
  // A heading cut short, of either version, holds no game: the match starts afresh.
  for (const ResultsHeading& inFile : {here, Heading(2, 3)}) {
    const std::string heading = FormatResultsHeading(inFile);
    // 22 bytes end just before the version digit, 30 end after "match" and its tab on the second
    // line, and the last length lacks nothing but the final line end.
    for (const std::size_t bytes : {std::size_t(0), std::size_t(22), std::size_t(30), heading.size() - 1}) {
      ResumePoint point;
      EXPECT_EQ(ParseResumePoint(heading.substr(0, bytes), here, point), "") << bytes << "\n" << heading;
      EXPECT_FALSE(point.resume) << bytes;
    }
  }
}

// A file whose fingerprint is the one runners wrote before they hashed the dialects by name is
// the same match when that older fingerprint is named, and only then.
TEST(ResultsResume, AFileWithTheOlderFingerprintResumes) {
  const ResultsHeading here = Played(2, 3, "10+0.1", 5);
  const std::string text = FileText(Played(2, 3, "10+0.1", 8), {Game(2, 2)});
  ResumePoint point;
  // The last argument names the older hash that is accepted besides the heading's own. The file
  // has 8 and the run 5, so it resumes with 8 named, but neither without it nor with 9.
  EXPECT_EQ(ParseResumePoint(text, here, point, 8), "");
  EXPECT_TRUE(point.resume);
  EXPECT_EQ(point.file.games.size(), 1u);
  EXPECT_EQ(ParseResumePoint(text, here, point), "another match (the dialects, init lines or game rules differ)");
  EXPECT_EQ(ParseResumePoint(text, here, point, 9), "another match (the dialects, init lines or game rules differ)");
}

}  // namespace
}  // namespace zem::match
