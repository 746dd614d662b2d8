// Options through the real binary: every hash size, the idle levels, the book, a new game.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "tests/e2e/largest_table_turn.h"
#include "tests/e2e/uci_game.h"

namespace zem::e2e {
namespace {

std::string BinaryDirectory() {
  std::string path = ZEM_BINARY;
  return path.substr(0, path.rfind('/'));
}

// The engine keeps playing after any hash size, including sizes the machine cannot give.
TEST(UciOptionsTest, EveryHashSizeLeavesAWorkingEngine) {
  const LargestTableTurn turn;
  auto engine = StartedEngine();
  ASSERT_NE(engine, nullptr);
  engine->Send("setoption usebook false");
  for (const char* size :
       {"0", "1", "16", "17", "100", "1024", "1048576", "2147483647", "99999999999", "-1", "-2147483648", "abc", ""}) {
    engine->Send(std::string("setoption hashsize ") + size);
    engine->Send("isready");
    ASSERT_EQ(engine->ReadLine(TableSetTimeoutMs), "readyok") << size;
    engine->Send("position startpos moves b2e2");
    engine->Send("go depth 3");
    const auto lines = ReadSearch(*engine);
    ASSERT_TRUE(lines.has_value()) << size;
    Referee referee;
    ASSERT_TRUE(referee.Play("b2e2"));
    EXPECT_TRUE(referee.IsLegal(SplitWords(lines->back())[1])) << size << ": " << lines->back();
  }
  // Back to a small table before a new game clears it.
  engine->Send("setoption hashsize 16");
  engine->Send("setoption newgame");
  engine->Send("isready");
  EXPECT_EQ(engine->ReadLine(), "readyok");
}

// Under a 256 MB address-space limit the large tables cannot be had; the engine takes the
// largest that can and keeps playing, also after a new game clears it.
TEST(UciOptionsTest, HashSizesBeyondTheMemoryLimitFallBackToWhatCanBeHad) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
  char name[] = "/tmp/zem_limited_XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  const std::string script = std::string("#!/bin/sh\nulimit -v 262144\nexec ") + ZEM_BINARY + "\n";
  ASSERT_EQ(::write(fd, script.data(), script.size()), ssize_t(script.size()));
  ::close(fd);
  ::chmod(name, 0700);
  EngineLaunch launch;
  launch.binary = name;
  auto engine = StartedEngine(launch);
  ASSERT_NE(engine, nullptr);
  engine->Send("setoption usebook false");
  for (const char* size : {"1024", "1048576", "64"}) {
    engine->Send(std::string("setoption hashsize ") + size);
    engine->Send("setoption newgame");
    engine->Send("position startpos moves h2e2 h9g7");
    engine->Send("go depth 4");
    const auto lines = ReadSearch(*engine);
    ASSERT_TRUE(lines.has_value()) << size;
    Referee referee;
    ASSERT_TRUE(referee.Play("h2e2") && referee.Play("h9g7"));
    EXPECT_TRUE(referee.IsLegal(SplitWords(lines->back())[1])) << size << ": " << lines->back();
  }
  engine->Send("quit");
  EXPECT_EQ(engine->ReadToEnd(), std::vector<std::string>{"bye"});
  ::unlink(name);
#endif
}

// The largest table takes its memory when it is set, before "readyok": the first search on it
// then answers as quickly as on a small table (it took seconds when it had to wait for the
// system to fault in each page it first wrote), and a new game, which writes the table over on
// the hardware's threads, is answered at once.
TEST(UciOptionsTest, ANewGameOnTheLargestTableIsAnsweredAtOnce) {
  constexpr int QuickAnswerMs = 1500;
  const LargestTableTurn turn;
  auto engine = StartedEngine();
  ASSERT_NE(engine, nullptr);
  engine->Send("setoption usebook false");
  engine->Send("setoption hashsize 1048576");
  engine->Send("isready");
  ASSERT_EQ(engine->ReadLine(TableSetTimeoutMs), "readyok");
  engine->Send("position startpos moves h2e2 h9g7");
  engine->Send("go depth 5");
  ASSERT_TRUE(ReadSearch(*engine, QuickAnswerMs).has_value());
  for (int round = 0; round < 2; ++round) {
    engine->Send("setoption newgame");
    engine->Send("isready");
    EXPECT_EQ(engine->ReadLine(QuickAnswerMs), "readyok") << round;
  }
  engine->Send("go depth 3");
  const auto lines = ReadSearch(*engine);
  ASSERT_TRUE(lines.has_value());
  Referee referee;
  ASSERT_TRUE(referee.Play("h2e2") && referee.Play("h9g7"));
  EXPECT_TRUE(referee.IsLegal(SplitWords(lines->back())[1])) << lines->back();
}

TEST(UciOptionsTest, IdleLevelsAndAcceptedOptionsKeepTheEngineAnswering) {
  auto engine = StartedEngine();
  ASSERT_NE(engine, nullptr);
  for (const char* option : {"setoption idle large", "setoption idle medium", "setoption idle small", "setoption idle",
                             "setoption threads 4", "setoption style risky", "setoption debug on",
                             "setoption pruning large", "setoption batch off"}) {
    engine->Send(option);
    engine->Send("go depth 2");
    const auto lines = ReadSearch(*engine);
    ASSERT_TRUE(lines.has_value()) << option;
    EXPECT_TRUE(HasPrefix(lines->back(), "bestmove ")) << option;
  }
}

// The default book lies beside the engine; started from there the engine plays a book move in
// the start position at once: one "info depth 0" line per book move, then the chosen one.
TEST(UciOptionsTest, TheDefaultBookAnswersTheStartPosition) {
  EngineLaunch launch;
  launch.workingDirectory = BinaryDirectory();
  auto engine = StartedEngine(launch);
  ASSERT_NE(engine, nullptr);
  engine->Send("position startpos");
  engine->Send("go depth 20");
  const auto lines = ReadSearch(*engine);
  ASSERT_TRUE(lines.has_value());
  ASSERT_GE(lines->size(), 2u);
  std::vector<std::string> offered;
  for (std::size_t i = 0; i + 1 < lines->size(); ++i) {
    const std::vector<std::string> w = SplitWords(lines->at(i));
    ASSERT_EQ(w.size(), 7u) << lines->at(i);
    EXPECT_EQ(w[0] + " " + w[1] + " " + w[2], "info depth 0") << lines->at(i);
    offered.push_back(w[6]);
  }
  const std::string best = SplitWords(lines->back())[1];
  EXPECT_NE(std::find(offered.begin(), offered.end(), best), offered.end()) << best;

  // Switched off, the same position is searched.
  engine->Send("setoption usebook false");
  engine->Send("go depth 2");
  const auto searched = ReadSearch(*engine);
  ASSERT_TRUE(searched.has_value());
  EXPECT_TRUE(HasPrefix(searched->front(), "info depth 1 ")) << searched->front();
}

TEST(UciOptionsTest, BookFilesPointsTheBookElsewhere) {
  auto engine = StartedEngine();
  ASSERT_NE(engine, nullptr);
  engine->Send("setoption bookfiles " + BinaryDirectory() + "/zem.DAT");
  engine->Send("go depth 20");
  const auto lines = ReadSearch(*engine);
  ASSERT_TRUE(lines.has_value());
  EXPECT_TRUE(HasPrefix(lines->front(), "info depth 0 ")) << lines->front();
  // An empty list keeps the path.
  engine->Send("setoption bookfiles ;;");
  engine->Send("go depth 20");
  const auto again = ReadSearch(*engine);
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(HasPrefix(again->front(), "info depth 0 ")) << again->front();
}

TEST(UciOptionsTest, NewGamesKeepTheEnginePlaying) {
  auto engine = StartedEngine();
  ASSERT_NE(engine, nullptr);
  engine->Send("setoption usebook false");
  for (int game = 0; game < 3; ++game) {
    engine->Send("setoption newgame");
    engine->Send("position startpos");
    engine->Send("go depth 3");
    const auto lines = ReadSearch(*engine);
    ASSERT_TRUE(lines.has_value());
    EXPECT_TRUE(Referee().IsLegal(SplitWords(lines->back())[1])) << lines->back();
  }
}

}  // namespace
}  // namespace zem::e2e
