// The largest hash table under an address-space limit (ulimit -v). The table falls back to the
// largest size that can be had; it must still leave room for the rest of the engine, or the
// next long command line fails to allocate and ends the process.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/limited_engine.h"
#include "tests/e2e/uci_game.h"
#include "tests/soak/soak_commands.h"

namespace zem::e2e {
namespace {

TEST(FaultMemoryLimitTest, TheLargestTableLeavesRoomForLongCommands) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
  const long baseline = EngineNeedsBesideTable();
  ASSERT_GT(baseline, 0);
  // Room for a 256 MB table and a megabyte beside it: a table that took all it could get would
  // leave too little for the lines below.
  LimitedEngineScript script(baseline + 256 * 1024 + 1024);
  ASSERT_FALSE(script.path.empty());
  EngineLaunch launch;
  launch.binary = script.path;
  auto engine = StartedEngine(launch);
  ASSERT_NE(engine, nullptr);
  engine->Send("setoption usebook false");
  engine->Send("setoption hashsize 1048576");
  engine->Send("isready");
  ASSERT_EQ(engine->ReadLine(), "readyok");

  const soak::RandomGame game = soak::RandomGameOfLength(400);
  engine->Send("position startpos moves" + soak::KnightShuffle(100 * 1024) + " " + soak::Join(game.moves));
  engine->Send("go depth 3");
  const auto lines = ReadSearch(*engine);
  ASSERT_TRUE(lines.has_value()) << "no answer after a long position line";
  const std::vector<std::string> words = SplitWords(lines->back());
  EXPECT_TRUE(words.size() == 2 && Referee(game.fens.back()).IsLegal(words[1])) << lines->back();
  engine->Send(std::string(500 * 1024, 'x'));
  engine->Send("setoption newgame");
  engine->Send("isready");
  EXPECT_EQ(engine->ReadLine(), "readyok");
  engine->Send("quit");
  EXPECT_EQ(engine->ReadToEnd(), std::vector<std::string>{"bye"});
  const auto status = engine->WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->CleanExit()) << "code " << status->code << " signal " << status->signal;
#endif
}

}  // namespace
}  // namespace zem::e2e
