// `zemtool match` end to end: real engines, the summary line, the PGN read back by the book
// builder, the SPRT stop and the errors a user meets first.
#include <gtest/gtest.h>

#include <fstream>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "tests/book/temp_dir.h"
#include "tests/command_run.h"

namespace zem::match {
namespace {

using zem::testing::RunCommand;
using zem::testing::RunZemtool;
using zem::testing::ShellQuoted;
using zem::testing::TempDir;

constexpr const char* FairyStockfish = "/usr/games/fairy-stockfish";

struct Summary {
  bool found = false;
  int wins = 0, draws = 0, losses = 0, failures = -1;
};

// The summary's last line: "A vs B: W-D-L, score S%, elo E +- M, los L%, failures F".
Summary LastLine(const std::string& output, const std::string& a, const std::string& b) {
  std::string text = output;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const std::string last = text.substr(text.rfind('\n') + 1);
  const std::string head = a + " vs " + b + ": ";
  Summary s;
  if (last.rfind(head, 0) != 0) return s;
  double score = 0, los = 0;
  char elo[32] = {}, margin[32] = {};
  int end = 0;
  const int n =
      std::sscanf(last.c_str() + head.size(), "%d-%d-%d, score %lf%%, elo %31s +- %31[^,], los %lf%%, failures %d%n",
                  &s.wins, &s.draws, &s.losses, &score, elo, margin, &los, &s.failures, &end);
  s.found = n == 8 && std::size_t(end) == last.size() - head.size();
  return s;
}

int CountLines(const std::string& output, const std::string& start) {
  int n = 0;
  for (std::size_t at = 0; (at = output.find("\n" + start, at)) != std::string::npos; ++at) ++n;
  return n + (output.rfind(start, 0) == 0 ? 1 : 0);
}

// Plays a short match and checks that every game was completed and that the book builder reads
// the PGN; returns the output.
std::string PlayComplete(const std::string& engines, int games, const std::string& a, const std::string& b,
                         const std::string& more = "") {
  TempDir dir;
  const std::string pgn = dir.file("games.pgn");
  const testing::CommandRun run =
      RunZemtool("match " + engines + " --games " + std::to_string(games) + " --pgn " + pgn + " " + more);
  EXPECT_EQ(run.status, 0) << run.output;
  const Summary s = LastLine(run.output, a, b);
  EXPECT_TRUE(s.found) << run.output;
  EXPECT_EQ(s.wins + s.draws + s.losses, games) << run.output;
  EXPECT_EQ(s.failures, 0) << run.output;
  EXPECT_EQ(CountLines(run.output, "game "), games) << run.output;
  EXPECT_EQ(run.output.find("game length"), std::string::npos) << run.output;
  const testing::CommandRun book = RunZemtool("book build " + dir.file("games.DAT") + " " + pgn);
  EXPECT_EQ(book.status, 0) << book.output;
  EXPECT_NE(book.output.find(std::to_string(games) + " games"), std::string::npos) << book.output;
  return run.output;
}

const std::string Zem = ShellQuoted(ZEM_BINARY);

TEST(MatchCommand, ZemAgainstZemWithTwoGamesAtOnce) {
  TempDir dir;
  const std::string openings = dir.write("openings.txt",
                                         "h2e2 h9g7\n"
                                         "c3c4 # pawn opening\n"
                                         "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR b - - 0 1\n");
  // The classical evaluation: its depth-2 games from these openings end by the rules well before
  // the game-length cap, which the check below holds the runner to.
  const std::string classical = " \"init=setoption knowledge medium\"";
  const std::string output =
      PlayComplete("--engine cmd=" + Zem + classical + " --engine cmd=" + Zem + " name=other" + classical, 6, "zem",
                   "other", "--depth 2 --concurrency 2 --openings " + openings);
  EXPECT_NE(output.find("pentanomial"), std::string::npos) << output;
}

TEST(MatchCommand, ZemAgainstFairyStockfishInUcci) {
  if (::access(FairyStockfish, X_OK) != 0) GTEST_SKIP() << FairyStockfish << " is not installed";
  PlayComplete("--engine cmd=" + Zem + " --engine cmd=" + std::string(FairyStockfish) +
                   " name=fsf units=ms 'init=setoption UCI_Variant xiangqi'",
               2, "zem", "fsf", "--depth 3 --concurrency 2");
}

TEST(MatchCommand, ZemAgainstFairyStockfishInUciWithRanksFromOne) {
  if (::access(FairyStockfish, X_OK) != 0) GTEST_SKIP() << FairyStockfish << " is not installed";
  PlayComplete("--engine cmd=" + Zem + " --engine cmd=" + std::string(FairyStockfish) +
                   " name=fsf proto=uci ranks=1 'init=setoption name UCI_Variant value xiangqi'",
               2, "zem", "fsf", "--depth 3 --concurrency 2");
}

// ZEM in its UCI mode: against itself at a fixed depth, and on the clock against its UCCI mode.
// With the classical evaluation, whose games end by the rules before the game-length cap that
// PlayComplete holds the runner to; the network's shallow games may shuffle up to it.
TEST(MatchCommand, ZemInUciAgainstZem) {
  const std::string uciClassical = " \"init=setoption name Knowledge value medium\"";
  const std::string ucciClassical = " \"init=setoption knowledge medium\"";
  PlayComplete("--engine cmd=" + Zem + " proto=uci name=zemuci" + uciClassical + " --engine cmd=" + Zem +
                   " proto=uci name=other" + uciClassical,
               4, "zemuci", "other", "--depth 2 --concurrency 2");
  PlayComplete("--engine cmd=" + Zem + " proto=uci name=zemuci" + uciClassical + " --engine cmd=" + Zem +
                   " name=zemucci" + ucciClassical,
               2, "zemuci", "zemucci", "--tc 0.5+0.02 --concurrency 2");
}

// An opponent that always plays an illegal move loses every game: the test accepts H1 after a
// few pairs and plays no more games. With every pair won the results have no spread and the
// ratio is infinite from the first pair, but no verdict is taken before the 16th; games that end
// after that count for nothing, so the summary shows the counts the verdict was taken on
// however many games were still in play.
TEST(MatchCommand, SprtStopsWhenTheRatioLeavesItsBounds) {
  const testing::CommandRun run =
      RunZemtool("match --engine cmd=" + Zem + " --engine cmd=" + ShellQuoted(FAKE_ENGINE_BINARY) +
                 " name=fake args=a0a5 --depth 1 --games 1000 --concurrency 6 --sprt elo0=0 elo1=10");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("pentanomial 0-0-0-0-16 (16 pairs)"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("llr inf (bounds -2.94, 2.94), H1 accepted"), std::string::npos) << run.output;
  const Summary s = LastLine(run.output, "zem", "fake");
  ASSERT_TRUE(s.found) << run.output;
  EXPECT_EQ(s.draws + s.losses, 0) << run.output;
  // The 32 games of those pairs and at most one unpaired game for each other worker.
  EXPECT_GE(s.wins, 32) << run.output;
  EXPECT_LE(s.wins, 32 + 5) << run.output;
  EXPECT_EQ(s.failures, s.wins) << run.output;
  EXPECT_NE(run.output.find("failure in game 1 (illegal move): fake: illegal move a0a5"), std::string::npos)
      << run.output;
}

// With --reuse each worker keeps its engines: one start for the check before the match and one
// for the games; a new-game command before each (the check included).
TEST(MatchCommand, ReusedEnginesGetANewGameCommand) {
  TempDir dir;
  const std::string log = dir.file("log.txt");
  const std::string resign = "raw:bestmove_a0a1_resign";
  const testing::CommandRun run = RunZemtool(
      "match --engine cmd=" + Zem + " --engine cmd=" + ShellQuoted(FAKE_ENGINE_BINARY) + " name=fake 'args=--log " +
      log + " " + resign + " " + resign + " " + resign + " " + resign + "' --depth 1 --games 4 --reuse");
  ASSERT_EQ(run.status, 0) << run.output;
  const Summary s = LastLine(run.output, "zem", "fake");
  EXPECT_EQ(s.wins, 4) << run.output;
  EXPECT_EQ(s.failures, 0) << run.output;
  std::ifstream in(log);
  int hellos = 0, newGames = 0;
  for (std::string line; std::getline(in, line);) {
    hellos += line == "ucci";
    newGames += line == "setoption newgame";
  }
  EXPECT_EQ(hellos, 2);
  EXPECT_EQ(newGames, 5);
}

// A PGN or a summary that cannot be written is an error, not a quiet success; the games played
// until then are still summarised.
TEST(MatchCommand, WriteErrorsAreErrors) {
  const std::string match = ShellQuoted(ZEMTOOL_BINARY) + " match --engine cmd=" + Zem +
                            " --engine cmd=" + ShellQuoted(FAKE_ENGINE_BINARY) +
                            " name=fake args=a0a5 --depth 1 --games 4";
  const testing::CommandRun pgn = RunCommand(match + " --pgn /dev/full");
  EXPECT_EQ(pgn.status, 3) << pgn.output;
  EXPECT_NE(pgn.output.find("zemtool match: cannot write /dev/full: No space left on device"), std::string::npos)
      << pgn.output;
  EXPECT_NE(pgn.output.find("games 1 of 4"), std::string::npos) << pgn.output;
  const testing::CommandRun summary = RunCommand("(" + match + " 2>&1 >/dev/full)");
  EXPECT_EQ(summary.status, 3) << summary.output;
  EXPECT_NE(summary.output.find("zemtool match: cannot write the summary"), std::string::npos) << summary.output;
}

TEST(MatchCommand, ClearErrorsForWrongSetUps) {
  const struct {
    std::string arguments;
    int status;
    std::string message;
  } cases[] = {
      {"--engine cmd=/no/such/engine --engine cmd=" + Zem + " --depth 1", 1, "engine /no/such/engine not found"},
      {"--engine cmd=" + Zem + " --engine cmd=" + ShellQuoted(FAKE_ENGINE_BINARY) + " args=--no-hello --depth 1", 1,
       "engine B (match_fake_engine): engine exited with status 3 at the handshake"},
      {"--engine cmd=" + Zem + " --engine cmd=" + Zem + " proto=xboard --depth 1", 2, "proto must be ucci or uci"},
      {"--engine cmd=" + Zem + " --depth 1", 2, "give two engines"},
      {"--engine cmd=" + Zem + " --engine cmd=" + Zem, 2, "give a limit"},
      {"--engine cmd=" + Zem + " --engine cmd=" + Zem + " --tc 10+x", 2, "bad time control"},
      {"--engine cmd=" + Zem + " --engine cmd=" + Zem + " --depth 1 --openings /no/such/file", 2, "cannot read"},
  };
  for (const auto& c : cases) {
    const testing::CommandRun run = RunZemtool("match " + c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
  }
}

}  // namespace
}  // namespace zem::match
