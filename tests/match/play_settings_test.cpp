// What a results file records of how the games are played: every setting that changes the games
// changes it, and what differs from one machine to another (paths, timeouts, outputs) does not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match/match_options.h"
#include "match/results/play_settings.h"
#include "match/results/results_file.h"

namespace zem::match {
namespace {

// Checks the two values that describe how a match is played: a readable text of the time control
// and a hash of the remaining rules. SettingsOf and OptionsOf run real command-line words through
// the option parser, so the tests cover the path from flag to value. Most tests compare a base
// match with one that has a few words changed, and state which of the two values may move. The
// last pins the older hash, which has to stay reproducible. Words come as a list, not one line, so
// that a value may contain spaces.
PlaySettings SettingsOf(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  MatchOptions options;
  // ASSERT cannot be used in a function that returns a value, so a line that fails to parse is
  // reported here and the test goes on.
  EXPECT_EQ(ParseMatchOptions(int(argv.size()), argv.data(), options), "");
  return PlaySettingsOf(options);
}

TEST(PlaySettings, LimitsInWordsExactToTheMillisecond) {
  // An increment is written even when zero, "60+0", but not with moves per period, "40/60". The
  // row of 12345678 ms guards the digits: a stream's default six would print 12345.7 and lose
  // milliseconds, so two different controls could read the same.
  const struct {
    SearchLimit limit;
    const char* text;
  } cases[] = {
      {{.baseMs = 10000, .incrementMs = 100}, "10+0.1"},
      {{.baseMs = 2000, .incrementMs = 50}, "2+0.05"},
      {{.baseMs = 60000}, "60+0"},
      {{.baseMs = 500, .incrementMs = 1}, "0.5+0.001"},
      {{.baseMs = 12345678, .incrementMs = 86399999}, "12345.678+86399.999"},  // past six digits
      {{.baseMs = 60000, .movesPerPeriod = 40}, "40/60"},
      {{.depth = 4}, "depth 4"},
      {{.moveTimeMs = 500}, "movetime 500"},
  };
  for (const auto& c : cases) EXPECT_EQ(LimitText(c.limit), c.text) << c.text;
}

TEST(PlaySettings, WhatChangesTheGamesChangesThem) {
  const std::vector<std::string> base = {"--engine", "cmd=/home/x/new/zem", "name=new", "init=setoption hashsize 16",
                                         "--engine", "cmd=/home/x/old/zem", "name=old", "--tc",
                                         "10+0.1"};
  const PlaySettings ours = SettingsOf(base);
  EXPECT_EQ(ours.control, "10+0.1");
  enum class Differs { Nothing, Control, Rules };
  // The added words follow the base's --tc, so a later limit replaces it, whatever its kind.
  // "10.0+0.10" comes out as "10+0.1": the text is made from the parsed times, not from what was
  // typed.
  const struct {
    std::vector<std::string> more;  // after the base words; engine words go to B
    Differs differs;
    const char* control;
  } cases[] = {
      {{"--tc", "5+0.05"}, Differs::Control, "5+0.05"},
      {{"--tc", "40/60"}, Differs::Control, "40/60"},
      {{"--depth", "4"}, Differs::Control, "depth 4"},
      {{"--movetime", "500"}, Differs::Control, "movetime 500"},
      {{"--tc", "10.0+0.10"}, Differs::Nothing, "10+0.1"},
      {{"--max-moves", "40"}, Differs::Rules, "10+0.1"},
      {{"--max-game", "200"}, Differs::Rules, "10+0.1"},
      {{"--max-moves", "60", "--max-game", "300", "--margin", "50"}, Differs::Nothing, "10+0.1"},  // the defaults
      {{"--margin", "100"}, Differs::Rules, "10+0.1"},
      {{"--resign", "600", "3"}, Differs::Rules, "10+0.1"},
      {{"--resign", "600", "4"}, Differs::Rules, "10+0.1"},
      {{"--draw", "10", "8"}, Differs::Rules, "10+0.1"},
      {{"--timeout", "5", "--concurrency", "4", "--reuse", "--pgn", "g.pgn", "--results", "r.txt", "--shard", "2/3"},
       Differs::Nothing,
       "10+0.1"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = base;
    words.insert(words.end(), c.more.begin(), c.more.end());
    const PlaySettings theirs = SettingsOf(words);
    // Reads two words, so each row needs at least two.
    const std::string name = c.more[0] + " " + c.more[1];
    EXPECT_EQ(theirs.control, c.control) << name;
    // Both values are checked in each row: the one named in differs has to change and the other
    // has to stay equal, so a setting that leaks into the wrong value fails too.
    EXPECT_EQ(theirs.control == ours.control, c.differs != Differs::Control) << name;
    EXPECT_EQ(theirs.rulesHash == ours.rulesHash, c.differs != Differs::Rules) << name;
  }
  // An engine's own words, A's or B's.
  const struct {
    const char* name;
    std::vector<std::string> a, b;
    Differs differs;
    const char* control;
    // Rows that stop before this field get the base's init line. A row that writes {} here has no
    // init line at all, which is a different case.
    std::vector<std::string> aInit = {"init=setoption hashsize 16"};
  } engines[] = {
      {"B's own depth", {}, {"depth=4"}, Differs::Control, "A 10+0.1, B depth 4"},
      {"A's own clock", {"tc=5+0.05"}, {}, Differs::Control, "A 5+0.05, B 10+0.1"},
      {"both with their own clock", {"tc=5+0.05"}, {"tc=5+0.05"}, Differs::Control, "5+0.05"},
      {"A's own clock, the match's", {"tc=10+0.1"}, {}, Differs::Nothing, "10+0.1"},
      {"B with A's init line", {}, {"init=setoption hashsize 16"}, Differs::Rules, "10+0.1"},
      {"A's init line twice", {"init=setoption hashsize 16"}, {}, Differs::Rules, "10+0.1"},
      {"A's init line split in two", {}, {}, Differs::Rules, "10+0.1", {"init=setoption", "init=hashsize 16"}},
      {"no init line", {}, {}, Differs::Rules, "10+0.1", {}},
      {"B's clock in milliseconds", {}, {"units=ms"}, Differs::Rules, "10+0.1"},
      {"B's ranks from one", {}, {"ranks=1"}, Differs::Rules, "10+0.1"},
      {"A in UCI", {"proto=uci"}, {}, Differs::Rules, "10+0.1"},
      {"paths", {"cmd=/other/zem", "dir=/tmp", "args=-x"}, {"cmd=/srv/zem"}, Differs::Nothing, "10+0.1"},
  };
  // The limits compared are those each engine ends up with. Equal ones are written once, so A's
  // own tc=10+0.1 changes nothing, while different ones are written as "A ..., B ...". For init
  // lines the engine, the number and the breaks between them all count: one line split in two
  // gives another hash.
  for (const auto& c : engines) {
    std::vector<std::string> words = {"--engine", "cmd=/home/x/new/zem", "name=new"};
    // Order matters: an engine's words must come after its own --engine and before the next
    // option. A later cmd= replaces the earlier one, which the row named "paths" relies on.
    words.insert(words.end(), c.aInit.begin(), c.aInit.end());
    words.insert(words.end(), c.a.begin(), c.a.end());
    words.insert(words.end(), {"--engine", "cmd=/home/x/old/zem", "name=old"});
    words.insert(words.end(), c.b.begin(), c.b.end());
    words.insert(words.end(), {"--tc", "10+0.1"});
    const PlaySettings theirs = SettingsOf(words);
    EXPECT_EQ(theirs.control, c.control) << c.name;
    EXPECT_EQ(theirs.control == ours.control, c.differs != Differs::Control) << c.name;
    EXPECT_EQ(theirs.rulesHash == ours.rulesHash, c.differs != Differs::Rules) << c.name;
  }
}

TEST(PlaySettings, DifferencesNameTheControlByValue) {
  const PlaySettings ours{"10+0.1", 1};
  EXPECT_EQ(PlayDifferences(ours, ours, "in the file", "here"), "");
  // The label is "tc=" even when the control is a depth.
  EXPECT_EQ(PlayDifferences({"depth 4", 1}, ours, "in the file", "here"), "tc=depth 4 in the file, tc=10+0.1 here");
  // A hash tells only that something differs, not what, so the message can do no more than list
  // the candidates.
  EXPECT_EQ(PlayDifferences({"10+0.1", 2}, ours, "in a", "in b"), "the dialects, init lines or game rules differ");
  EXPECT_EQ(PlayDifferences({"5+0", 2}, ours, "in a", "in b"),
            "tc=5+0 in a, tc=10+0.1 in b; the dialects, init lines or game rules differ");
}

// Like SettingsOf, but returns the options themselves, because OrdinalRulesHash takes them.
MatchOptions OptionsOf(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  MatchOptions options;
  EXPECT_EQ(ParseMatchOptions(int(argv.size()), argv.data(), options), "");
  return options;
}

// The fingerprint hashes the dialects' names, so that a new order of an enumeration changes no
// stored file; the older fingerprint, of the numbers they had, stays what runners wrote (these
// values are what they wrote for these settings).
TEST(PlaySettings, TheFingerprintHashesNamesAndTheOlderOneStays) {
  const struct {
    std::vector<std::string> words;
    u64 older;
  } cases[] = {
      {{"--engine", "cmd=/a/zem", "name=new", "init=setoption hashsize 16", "--engine", "cmd=/b/zem", "name=old",
        "--tc", "10+0.1"},
       0x26a1edcf46e00132ULL},
      {{"--engine", "cmd=/a/zem", "proto=uci", "units=s", "--engine", "cmd=fairy-stockfish", "proto=ucci", "ranks=1",
        "units=ms", "init=setoption UCI_Variant xiangqi", "--depth", "4", "--max-moves", "40"},
       0xbb4d68279cf515ddULL},
  };
  for (const auto& c : cases) {
    const MatchOptions options = OptionsOf(c.words);
    // These values must not be updated to make the test pass: results files already written hold
    // them, and a changed hash would no longer match those files.
    EXPECT_EQ(OrdinalRulesHash(options), c.older);
    // The two fingerprints must differ for the same settings, or the new one could still be
    // hashing the numbers.
    EXPECT_NE(PlaySettingsOf(options).rulesHash, c.older);
  }
  // The names go into the fingerprint, so rewording one changes the hash of every match that uses
  // it.
  EXPECT_STREQ(ProtocolName(Protocol::Ucci), "ucci");
  EXPECT_STREQ(ProtocolName(Protocol::Uci), "uci");
  EXPECT_STREQ(TimeUnitsName(TimeUnits::Auto), "auto");
  EXPECT_STREQ(TimeUnitsName(TimeUnits::Milliseconds), "ms");
  EXPECT_STREQ(TimeUnitsName(TimeUnits::Seconds), "s");
}

}  // namespace
}  // namespace zem::match
