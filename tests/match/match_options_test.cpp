// The command line of `zemtool match`: limits, engine settings and their errors.
#include <gtest/gtest.h>

#include <sstream>

#include "match/match_options.h"

namespace zem::match {
namespace {

// Checks the `match` command line by running whole lines through the real parser and reading back
// the options it fills. Parse cuts a line at whitespace, hands the pieces over as an argv without
// a program name, and returns the parser's error text, which is empty on success. The words die
// when Parse returns, while the tests read the options afterwards, so the options have to own
// their strings. The cutting knows no quotes, so a value with a space in it cannot be tested this
// way.
std::string Parse(const std::string& line, MatchOptions& options) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  return ParseMatchOptions(int(argv.size()), argv.data(), options);
}

// The trailing space lets a test append further flags directly. It sets no limit, so used alone it
// is itself an error case.
const std::string Two = "--engine cmd=/bin/a --engine cmd=/x/b ";

TEST(MatchOptions, TimeControls) {
  // Times are given in seconds and stored in milliseconds: "10+0.1" becomes 10000 and 100. A
  // number before a slash is a count of moves, so "40/60" is 40 moves in 60000 ms, with no
  // increment.
  const struct {
    const char* tc;
    i64 base, increment;
    i32 moves;
  } cases[] = {{"10+0.1", 10000, 100, 0}, {"2+0.05", 2000, 50, 0}, {"60", 60000, 0, 0},
               {"0.5+0", 500, 0, 0},      {"40/60", 60000, 0, 40}, {"1/0.25", 250, 0, 1}};
  for (const auto& c : cases) {
    // New options for each row, so that a field left over from the row before cannot make this one
    // pass.
    MatchOptions options;
    ASSERT_EQ(Parse(Two + "--tc " + c.tc, options), "") << c.tc;
    EXPECT_EQ(options.limit.baseMs, c.base) << c.tc;
    EXPECT_EQ(options.limit.incrementMs, c.increment) << c.tc;
    EXPECT_EQ(options.limit.movesPerPeriod, c.moves) << c.tc;
  }
}

TEST(MatchOptions, EngineSettingsAndOverrides) {
  MatchOptions options;
  // KEY=VALUE words belong to the --engine before them, up to the next -- option. The init value
  // is written with an underscore because Parse would cut it at a space.
  ASSERT_EQ(Parse("--engine cmd=/e/zem name=new dir=/tmp init=setoption_x tc=5+0.5 "
                  "--engine cmd=fsf proto=uci ranks=1 units=ms depth=4 args=-a "
                  "--movetime 300 --games 10 --concurrency 3 --seed 7 --reuse --max-moves 50 --max-game 200 "
                  "--margin 20 --timeout 1.5 --resign 600 3 --draw 10 8 --pgn out.pgn --sprt elo0=-1 elo1=4 alpha=0.1",
                  options),
            "");
  const EngineConfig& a = options.engines[0];
  const EngineConfig& b = options.engines[1];
  EXPECT_EQ(a.name, "new");
  EXPECT_EQ(a.directory, "/tmp");
  EXPECT_EQ(a.initLines, std::vector<std::string>{"setoption_x"});
  // An engine's own limit wins over the match's: A plays 5+0.5 and B depth 4, although --movetime
  // 300 is stored in options.limit as well.
  EXPECT_EQ(LimitOf(options, 0).baseMs, 5000);
  EXPECT_EQ(LimitOf(options, 0).incrementMs, 500);
  EXPECT_EQ(b.name, "fsf");
  EXPECT_EQ(b.protocol, Protocol::Uci);
  EXPECT_TRUE(b.ranksFromOne);
  EXPECT_EQ(b.units, TimeUnits::Milliseconds);
  EXPECT_EQ(b.args, std::vector<std::string>{"-a"});
  EXPECT_EQ(LimitOf(options, 1).depth, 4);
  EXPECT_EQ(options.limit.moveTimeMs, 300);
  EXPECT_EQ(options.games, 10);
  EXPECT_EQ(options.concurrency, 3);
  // No flag here asks for shuffling by name: giving --seed turns it on, and without a seed it
  // stays off, as DefaultsAndNames checks.
  EXPECT_TRUE(options.shuffle);
  EXPECT_EQ(options.seed, 7u);
  EXPECT_TRUE(options.reuse);
  EXPECT_EQ(options.game.rules.movesWithoutCapture, 50);
  EXPECT_EQ(options.game.rules.gameMoves, 200);
  EXPECT_EQ(options.game.marginMs, 20);
  // --timeout is in seconds, so 1.5 becomes 1500, while --margin above is already in milliseconds.
  EXPECT_EQ(options.game.replyTimeoutMs, 1500);
  EXPECT_EQ(options.game.resign.score, 600);
  EXPECT_EQ(options.game.resign.moves, 3);
  EXPECT_EQ(options.game.draw.score, 10);
  EXPECT_EQ(options.game.draw.moves, 8);
  EXPECT_EQ(options.pgnFile, "out.pgn");
  EXPECT_TRUE(options.sprt);
  EXPECT_EQ(options.sprtBounds.elo0, -1);
  EXPECT_EQ(options.sprtBounds.elo1, 4);
  EXPECT_EQ(options.sprtBounds.alpha, 0.1);
  // Only alpha was given, so beta keeps its default.
  EXPECT_EQ(options.sprtBounds.beta, 0.05);
}

TEST(MatchOptions, DefaultsAndNames) {
  MatchOptions options;
  ASSERT_EQ(Parse("--engine cmd=./zem --engine cmd=/other/zem --depth 3", options), "");
  EXPECT_EQ(options.engines[0].name, "zem");
  // Names come from the last part of the path. Both are "zem" here, so the second gets a suffix
  // that keeps the two apart in the output.
  EXPECT_EQ(options.engines[1].name, "zem-2");
  EXPECT_EQ(options.engines[0].protocol, Protocol::Ucci);
  EXPECT_EQ(options.games, 2);
  EXPECT_EQ(options.concurrency, 1);
  EXPECT_FALSE(options.shuffle);
  EXPECT_EQ(options.game.rules.movesWithoutCapture, 60);
  EXPECT_EQ(options.game.rules.gameMoves, 300);
  EXPECT_EQ(options.game.marginMs, 50);
  EXPECT_EQ(options.game.resign.moves, 0);
  EXPECT_EQ(options.game.draw.moves, 0);
  EXPECT_EQ(options.shard, 1);
  EXPECT_EQ(options.shards, 1);
  EXPECT_EQ(options.resultsFile, "");
  // The same options object is parsed into again. The engines it already holds must not count
  // towards the limit of two, or this line would fail with "--engine given more than twice".
  ASSERT_EQ(Parse("--engine cmd=./zem --engine cmd=/other/zem --depth 3 --shard 2/5 --results r.txt", options), "");
  EXPECT_EQ(options.shard, 2);
  EXPECT_EQ(options.shards, 5);
  EXPECT_EQ(options.resultsFile, "r.txt");
}

TEST(MatchOptions, Errors) {
  // The messages are compared whole, including the quoted word at fault. A limit on one engine
  // alone is not enough, since the other would have none. A time such as 1e300 s is a valid number
  // but does not fit a 64-bit count of milliseconds, so the range has to be checked before the
  // conversion.
  const struct {
    std::string line;
    const char* error;
  } cases[] = {
      {"--depth 3", "give two engines with --engine"},
      {"--engine cmd=a --engine cmd=b --engine cmd=c --depth 3", "--engine given more than twice"},
      {"--engine name=x --engine cmd=b --depth 3", "an engine needs cmd=PATH"},
      {"--engine cmd=a colour=red --engine cmd=b --depth 3", "unknown engine setting \"colour\""},
      {"--engine cmd=a ranks=2 --engine cmd=b --depth 3", "ranks must be 0 or 1, not \"2\""},
      {"--engine cmd=a depth --engine cmd=b --depth 3", "engine setting \"depth\" is not KEY=VALUE"},
      {Two, "give a limit: --tc, --depth or --movetime"},
      {"--engine cmd=a tc=1+0 --engine cmd=b", "give a limit: --tc, --depth or --movetime"},
      {Two + "--tc 0+1", "bad time control \"0+1\" (BASE+INC or MOVES/BASE, in seconds)"},
      {Two + "--tc 40/", "bad time control \"40/\" (BASE+INC or MOVES/BASE, in seconds)"},
      {Two + "--tc 1e10", "time control \"1e10\" out of range: each time at most 86400 s"},
      {Two + "--tc 10+1e300", "time control \"10+1e300\" out of range: each time at most 86400 s"},
      {Two + "--tc 40/1e300", "time control \"40/1e300\" out of range: each time at most 86400 s"},
      {"--engine cmd=a tc=86401 --engine cmd=b --depth 2",
       "time control \"86401\" out of range: each time at most 86400 s"},
      {Two + "--depth 2 --timeout 1e10", "--timeout out of range: at most 86400 s"},
      {Two + "--depth 2 --timeout 0", "bad value for --timeout"},
      {Two + "--depth 0", "--depth takes a whole number from 1 to 100, not \"0\""},
      {Two + "--depth", "--depth needs a value"},
      {Two + "--depth 2 --games -1", "--games takes a whole number from 1 to 100000000, not \"-1\""},
      {Two + "--depth 2 --resign 500", "--resign needs SCORE and MOVES"},
      {Two + "--depth 2 --sprt elo0=5 elo1=0", "--sprt needs elo0=E0 elo1=E1 with E0 < E1"},
      {Two + "--depth 2 --sprt elo0=0 elo1=5 gamma=1", "bad --sprt setting \"gamma=1\""},
      {Two + "--depth 2 --fast", "unknown argument \"--fast\""},
      {Two + "--depth 2 --shard 4/3", "bad value \"4/3\" for --shard (K/N with 1 <= K <= N)"},
      {Two + "--depth 2 --shard 0/3", "bad value \"0/3\" for --shard (K/N with 1 <= K <= N)"},
      {Two + "--depth 2 --shard 3", "bad value \"3\" for --shard (K/N with 1 <= K <= N)"},
      {Two + "--depth 2 --results", "--results needs a value"},
  };
  for (const auto& c : cases) {
    MatchOptions options;
    // EXPECT rather than ASSERT, so that one wrong message does not hide the rows after it.
    EXPECT_EQ(Parse(c.line, options), c.error) << c.line;
  }
}

}  // namespace
}  // namespace zem::match
