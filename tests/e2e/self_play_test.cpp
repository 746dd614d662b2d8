// Two engine processes play short games against each other through their pipes; every answer
// must be a legal move by the engine's own rules, and no game may hang.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/uci_game.h"

namespace zem::e2e {
namespace {

struct GameSetup {
  const char* name;
  std::string redGo;
  std::string blackGo;
  int plies;
};

enum class GameEnd { PlyLimit, Resigned, NoBestMove };

// Plays one game; false (with a test failure) on an illegal answer or a hang.
bool PlayGame(EngineProcess& red, EngineProcess& black, const GameSetup& setup, GameEnd& end) {
  Referee referee;
  red.Send("setoption newgame");
  black.Send("setoption newgame");
  end = GameEnd::PlyLimit;
  for (int ply = 0; ply < setup.plies; ++ply) {
    EngineProcess& mover = ply % 2 == 0 ? red : black;
    mover.Send(referee.PositionCommand());
    mover.Send(ply % 2 == 0 ? setup.redGo : setup.blackGo);
    const auto lines = ReadSearch(mover);
    if (!lines) {
      ADD_FAILURE() << setup.name << ": no answer at ply " << ply << " after " << referee.PositionCommand();
      return false;
    }
    const std::vector<std::string> answer = SplitWords(lines->back());
    if (answer[0] == "nobestmove") {
      end = GameEnd::NoBestMove;
      return true;
    }
    if (answer.size() == 3 && answer[2] == "resign") {
      end = GameEnd::Resigned;
      return true;
    }
    if (answer.size() != 2 || !referee.Play(answer[1])) {
      ADD_FAILURE() << setup.name << ": illegal answer '" << lines->back() << "' after " << referee.PositionCommand();
      return false;
    }
  }
  return true;
}

TEST(SelfPlayTest, ShortGamesAtLowDepthAreLegalToTheEnd) {
  EngineLaunch launch;
  // Beside the default book, so that the games open from it as a controller would see them.
  const std::string binary = ZEM_BINARY;
  launch.workingDirectory = binary.substr(0, binary.rfind('/'));
  auto red = StartedEngine(launch);
  auto black = StartedEngine(launch);
  ASSERT_NE(red, nullptr);
  ASSERT_NE(black, nullptr);
  const GameSetup games[] = {
      {"depth 3 each", "go depth 3", "go depth 3", 60},
      {"depth 4 against depth 2", "go depth 4", "go depth 2", 60},
      {"short clocks", "go time 1500 increment 0", "go time 1000 movestogo 10", 16},
  };
  for (const GameSetup& game : games) {
    GameEnd end;
    ASSERT_TRUE(PlayGame(*red, *black, game, end)) << game.name;
  }
  for (EngineProcess* e : {red.get(), black.get()}) {
    e->Send("quit");
    EXPECT_EQ(e->ReadToEnd(), std::vector<std::string>{"bye"});
    const auto status = e->WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->CleanExit());
  }
}

}  // namespace
}  // namespace zem::e2e
