// The levels: each one's settings reach the engine, and a low level loses to a high one (a few
// games at low depth, both colours; the levels' Elo steps are measured in matches, not here).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "gui/levels.h"
#include "match/game/game.h"
#include "tests/book/temp_dir.h"
#include "tests/gui/gui_server_fixture.h"

namespace zem::gui {
namespace {

// The level is applied from outside, through the same two options the level table names; its depth
// is not set here but comes from DepthOf as the match's limit.
match::EngineConfig EngineAtLevel(i32 level) {
  match::EngineConfig config;
  config.command = ZEM_BINARY;
  config.protocol = match::Protocol::Uci;
  config.name = "level " + std::to_string(level);
  const Level& settings = LevelOf(level);
  config.initLines = {"setoption name OwnBook value false"};
  // A level with no pruning entry sends neither option, so the engine keeps its own defaults for
  // both.
  if (!settings.pruning.empty()) {
    config.initLines.push_back("setoption name Pruning value " + std::string(settings.pruning));
    config.initLines.push_back("setoption name Knowledge value " + std::string(settings.knowledge));
  }
  return config;
}

match::SearchLimit DepthOf(i32 level) {
  match::SearchLimit limit;
  // A level whose depth is 0 or less sets no depth of its own; 6 stands in so that its games stay
  // short.
  limit.depth = LevelOf(level).depth > 0 ? LevelOf(level).depth : 6;
  return limit;
}

// The engine's own Level option, in UCCI: the level caps the match's deeper depth.
match::EngineConfig EngineWithLevelOption(i32 level) {
  match::EngineConfig config;
  config.command = ZEM_BINARY;
  config.name = "level " + std::to_string(level);
  config.initLines = {"setoption usebook false", "setoption level " + std::to_string(level)};
  return config;
}

// The level is ignored; the parameter is there so that the function fits HighLevelScore's limit
// pointer. Both sides get depth 30, so only the engine's Level option can make them differ.
match::SearchLimit DeeperThanAnyLevel(i32) {
  match::SearchLimit limit;
  limit.depth = 30;
  return limit;
}

// The high level's score in four games against the low one, both colours of two openings.
double HighLevelScore(i32 low, i32 high, match::EngineConfig (*config)(i32), match::SearchLimit (*limit)(i32)) {
  match::GameSettings settings;
  settings.rules = {60, 150};
  double highScore = 0;
  // The second opening is the first one after h2e2, with black to move.
  const char* openings[] = {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1",
                            "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C4/9/RNBAKABNR b - - 0 1"};
  for (const char* fen : openings) {
    for (const bool highIsRed : {true, false}) {
      const i32 red = highIsRed ? high : low, black = highIsRed ? low : high;
      // Each game starts two new engine clients, so nothing an engine learned in one game reaches
      // the next.
      std::unique_ptr<match::EngineClient> redClient = match::MakeEngineClient(config(red));
      std::unique_ptr<match::EngineClient> blackClient = match::MakeEngineClient(config(black));
      const match::Opening opening{fen, {}, fen};
      const match::GameRecord game = match::PlayGame(opening, {redClient.get(), limit(red), false},
                                                     {blackClient.get(), limit(black), false}, settings);
      EXPECT_EQ(game.failure, match::FailureKind::None) << game.reason;
      // The outcome names a colour, so it has to be matched with the colour the high level plays
      // in this game.
      const bool highWon = game.outcome == (highIsRed ? match::Outcome::RedWins : match::Outcome::BlackWins);
      // A win counts 1, a draw 0.5 and a loss 0. Three wins and a draw give 3.5, just enough for
      // the tests below; three wins and a loss give 3 and fail.
      highScore += highWon ? 1 : game.outcome == match::Outcome::Draw ? 0.5 : 0;
    }
  }
  return highScore;
}

TEST(GuiLevels, ALowLevelLosesToAHighOne) {
  const double highScore = HighLevelScore(1, 7, EngineAtLevel, DepthOf);
  EXPECT_GE(highScore, 3.5) << "level 7 scored " << highScore << " of 4 against level 1";
}

TEST(EngineLevels, TheLevelOptionMakesALowLevelLoseToAHighOne) {
  const double highScore = HighLevelScore(2, 6, EngineWithLevelOption, DeeperThanAnyLevel);
  EXPECT_GE(highScore, 3.5) << "level 6 scored " << highScore << " of 4 against level 2";
}

// A UCI engine that writes down every command it is sent.
constexpr const char* RecordingEngine = R"(#!/bin/sh
while read -r line; do
  echo "$line" >> "$0.log"
  case "$line" in
    uci) echo "option name Pruning type combo default large var none var small var medium var large"
         echo "option name Knowledge type combo default large var none var small var medium var large"; echo "uciok" ;;
    isready) echo "readyok" ;;
    go*) echo "info depth 1 score cp 5 pv h9g7"; echo "bestmove h9g7" ;;
    quit) exit 0 ;;
  esac
done
)";

// Puts the recording script in the place of the real engine. The script appends each line it reads
// to its own path plus ".log", which is the file Log reads back.
class LevelServerTest : public GuiServerTest {
 protected:
  std::string EngineCommand() override {
    // The path is kept because Log derives the log's name from it.
    path = dir.write("recording_engine.sh", RecordingEngine);
    ::chmod(path.c_str(), 0755);
    return path;
  }
  std::string Log() {
    std::ifstream in(path + ".log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  zem::testing::TempDir dir;
  std::string path;
};

// Checks the whole way from the settings request to the engine's input: the level is set over
// HTTP, a move makes the engine think, and the log shows what it was sent.
TEST_F(LevelServerTest, ALevelSetsTheEnginesFeaturesAndDepth) {
  const std::string session = NewSession();
  // Levels 0 and 11 must be refused with status 400 before the valid level 1 is set.
  Act(session, "settings", {{"level", 0}}, 400);
  Act(session, "settings", {{"level", 11}}, 400);
  const json set = Act(session, "settings", {{"level", 1}});
  EXPECT_EQ(set["state"]["settings"]["level"], 1);
  // The player's move gives the turn to the engine, whose scripted answer is always h9g7.
  Act(session, "move", {{"move", "h2e2"}});
  // The answer arrives asynchronously, so the state is polled until it holds both moves, with up
  // to 200 pauses of 25 ms, about 5 seconds. By then the options and the go line have been logged,
  // since the script writes each line down before answering it.
  for (int i = 0; i < 200 && State(session)["moves"].size() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  const std::string log = Log();
  EXPECT_NE(log.find("setoption name Pruning value none"), std::string::npos) << log;
  EXPECT_NE(log.find("setoption name Knowledge value none"), std::string::npos) << log;
  EXPECT_NE(log.find("go depth 1"), std::string::npos) << log;
}

}  // namespace
}  // namespace zem::gui
