// The rulings of a game, played between two scripted fake engines: every way a game ends.
#include <gtest/gtest.h>

#include <fstream>

#include "board/position.h"
#include "tests/book/temp_dir.h"
#include "tests/match/fake_engine.h"

namespace zem::match {
namespace {

using testing::DepthLimit;
using testing::FakeEngine;

// Kings only (black e9, red d0, whose open file guards d9 and d8) and two red rooks.
constexpr const char* MateFen = "4k4/R8/9/9/9/9/9/9/9/3K4R w";
constexpr const char* StalemateFen = "4k4/R8/9/9/9/9/9/9/6R2/3K5 w";
// A red rook that checks from a8 and a9 in turn.
constexpr const char* CheckFen = "4k4/R8/9/9/9/9/9/9/9/3K5 w";
// A red rook that chases the lone black cannon along ranks 5 and 6.
constexpr const char* ChaseFen = "5k3/9/9/8R/c8/9/9/9/9/3K5 w";

struct RulingCase {
  const char* name;
  std::string fen;
  std::vector<std::string> red, black;
  Outcome outcome;
  std::string reason;  // a part of the recorded reason
  FailureKind failure = FailureKind::None;
  std::size_t moves = 0;  // moves played by the engines
  RuleLimits rules = {};
};

const std::string Start(StartFen);
const std::vector<std::string> CalmBlack = {"h9g7", "i9h9", "b9c7", "a9b9", "h7h3", "b7b3"};

const RulingCase Cases[] = {
    {"checkmate", MateFen, {"i0i9"}, {}, Outcome::RedWins, "checkmate", FailureKind::None, 1},
    {"stalemate", StalemateFen, {"g1f1"}, {}, Outcome::RedWins, "stalemate", FailureKind::None, 1},
    {"perpetual_check_loses",
     CheckFen,
     {"a8a9", "a9a8", "a8a9", "a9a8"},
     {"e9e8", "e8e9", "e9e8", "e8e9"},
     Outcome::BlackWins,
     "perpetual check",
     FailureKind::None,
     8},
    // The same cycle, the third repetition found with the checked side to move.
    {"perpetual_check_loses_checked_side_to_move",
     "R3k4/9/9/9/9/9/9/9/9/3K5 b",
     {"a9a8", "a8a9", "a9a8", "a8a9"},
     {"e9e8", "e8e9", "e9e8", "e8e9"},
     Outcome::BlackWins,
     "perpetual check",
     FailureKind::None,
     8},
    {"perpetual_chase_loses",
     ChaseFen,
     {"i6i5", "i5i6", "i6i5", "i5i6"},
     {"a5a6", "a6a5", "a5a6", "a6a5"},
     Outcome::BlackWins,
     "perpetual chase",
     FailureKind::None,
     8},
    {"mutual_repetition_draws",
     Start,
     {"a0a1", "a1a0", "a0a1", "a1a0"},
     {"a9a8", "a8a9", "a9a8", "a8a9"},
     Outcome::Draw,
     "repetition",
     FailureKind::None,
     8},
    {"moves_without_capture",
     Start,
     {"h2e2", "h0g2", "i0h0"},
     CalmBlack,
     Outcome::Draw,
     "no capture in 2 moves",
     FailureKind::None,
     4,
     {2, 0}},
    {"game_length",
     Start,
     {"h2e2", "h0g2", "i0h0"},
     CalmBlack,
     Outcome::Draw,
     "game length 2 moves",
     FailureKind::None,
     4,
     {0, 2}},
    {"capture_restarts_the_count",
     Start,
     {"h2h9", "h0g2", "i0h0"},
     {"i9h9", "h9h8", "a9a8"},
     Outcome::Draw,
     "no capture in 2 moves",
     FailureKind::None,
     6,
     {2, 0}},
    {"illegal_move", Start, {"a0a5"}, {}, Outcome::BlackWins, "illegal move a0a5", FailureKind::IllegalMove, 0},
    {"malformed_move", Start, {"garbage"}, {}, Outcome::BlackWins, "malformed move", FailureKind::IllegalMove, 0},
    {"move_of_the_other_side",
     Start,
     {"h2e2"},
     {"h2e2"},
     Outcome::RedWins,
     "illegal move",
     FailureKind::IllegalMove,
     1},
    {"exit", Start, {"h2e2"}, {"exit"}, Outcome::RedWins, "exited with status 3", FailureKind::Exited, 1},
    {"crash", Start, {"crash"}, {}, Outcome::BlackWins, "killed by signal", FailureKind::Exited, 0},
    {"no_reply", Start, {"h2e2", "stall"}, {"h9g7"}, Outcome::BlackWins, "no reply within", FailureKind::Timeout, 2},
    {"nobestmove", Start, {"nobestmove"}, {}, Outcome::BlackWins, "nobestmove", FailureKind::NoBestMove, 0},
    {"uci_none", Start, {"raw:bestmove_(none)"}, {}, Outcome::BlackWins, "nobestmove", FailureKind::NoBestMove, 0},
    {"uci_null_move",
     Start,
     {"h2e2"},
     {"raw:bestmove_0000"},
     Outcome::RedWins,
     "nobestmove",
     FailureKind::NoBestMove,
     1},
    {"bestmove_without_move",
     Start,
     {"raw:bestmove"},
     {},
     Outcome::BlackWins,
     "without a move",
     FailureKind::ProtocolError,
     0},
    {"resignation",
     Start,
     {"h2e2"},
     {"raw:bestmove_h9g7_resign"},
     Outcome::RedWins,
     "black resigns",
     FailureKind::None,
     1},
    {"draw_offers_agreed",
     Start,
     {"raw:bestmove_h2e2_draw"},
     {"raw:bestmove_h9g7_draw"},
     Outcome::Draw,
     "draw agreed",
     FailureKind::None,
     2},
    {"draw_offer_declined",
     Start,
     {"raw:bestmove_h2e2_draw", "raw:bestmove_h0g2_draw"},
     {"h9g7", "exit"},
     Outcome::RedWins,
     "exited",
     FailureKind::Exited,
     3},
};

void PrintTo(const RulingCase& c, std::ostream* out) { *out << c.name; }

class GameRulings : public ::testing::TestWithParam<RulingCase> {};

TEST_P(GameRulings, EndAsTheRulesSay) {
  const RulingCase& c = GetParam();
  GameSettings settings;
  settings.rules = c.rules;
  settings.replyTimeoutMs = 400;
  const GameRecord record =
      testing::PlayBetween(FakeEngine(c.red, "red"), FakeEngine(c.black, "black"), c.fen, DepthLimit(1), settings);
  EXPECT_EQ(record.outcome, c.outcome) << record.reason;
  EXPECT_NE(record.reason.find(c.reason), std::string::npos) << record.reason;
  EXPECT_EQ(record.failure, c.failure) << record.reason;
  EXPECT_EQ(record.moves.size(), c.moves) << record.reason;
  EXPECT_EQ(record.failureLines.empty(), c.failure == FailureKind::None);
}

INSTANTIATE_TEST_SUITE_P(Table, GameRulings, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<RulingCase>& param) {
                           return std::string(param.param.name);
                         });

// A draw offer reaches the opponent with its next "go", and only that one.
TEST(GameRulings, DrawOfferIsPassedOn) {
  zem::testing::TempDir dir;
  const std::string log = dir.file("black.txt");
  testing::PlayBetween(FakeEngine({"raw:bestmove_h2e2_draw", "h0g2"}, "red"),
                       FakeEngine({"--log", log, "h9g7", "i9h9"}, "black"), Start, DepthLimit(1), GameSettings{});
  std::ifstream in(log);
  std::vector<std::string> goes;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("go", 0) == 0) goes.push_back(line);
  }
  EXPECT_EQ(goes, (std::vector<std::string>{"go draw depth 1", "go depth 1"}));
}

// A match decided while a game is in play: the game ends before the next move, unfinished.
TEST(GameRulings, StoppedMatchCutsTheGameShort) {
  const std::atomic<bool> stop{true};
  GameSettings settings;
  settings.stopMatch = &stop;
  const GameRecord record =
      testing::PlayBetween(FakeEngine({"h2e2"}, "red"), FakeEngine({"h9g7"}, "black"), Start, DepthLimit(1), settings);
  EXPECT_TRUE(record.cutShort);
  EXPECT_EQ(record.outcome, Outcome::None);
  EXPECT_TRUE(record.moves.empty());
}

// Both engines' scores over two moves each, against the resign and draw rules.
TEST(GameRulings, AdjudicationOnBothEnginesScores) {
  const struct {
    std::vector<std::string> red, black;
    ScoreRule resign, draw;
    Outcome outcome;
    std::size_t moves;
  } cases[] = {
      {{"score:-500:h2e2", "score:-450:h0g2"},
       {"score:500:h9g7", "score:420:i9h9"},
       {400, 2},
       {},
       Outcome::BlackWins,
       4},
      {{"score:500:h2e2", "score:450:h0g2"}, {"score:-500:h9g7", "score:-420:i9h9"}, {400, 2}, {}, Outcome::RedWins, 4},
      {{"score:5:h2e2", "score:-3:h0g2"}, {"score:0:h9g7", "score:8:i9h9"}, {}, {10, 2}, Outcome::Draw, 4},
      // One engine thinks otherwise, or gives no score: no adjudication (the script runs out).
      {{"score:-500:h2e2", "score:-450:h0g2"},
       {"score:500:h9g7", "score:-420:i9h9"},
       {400, 2},
       {},
       Outcome::BlackWins,
       4},
      {{"score:5:h2e2", "h0g2"}, {"score:0:h9g7", "score:8:i9h9"}, {}, {10, 2}, Outcome::BlackWins, 4},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    GameSettings settings;
    settings.resign = c.resign;
    settings.draw = c.draw;
    const GameRecord record =
        testing::PlayBetween(FakeEngine(c.red, "red"), FakeEngine(c.black, "black"), Start, DepthLimit(1), settings);
    EXPECT_EQ(record.outcome, c.outcome) << i << ": " << record.reason;
    EXPECT_EQ(record.moves.size(), c.moves) << i << ": " << record.reason;
    const bool adjudicated = i < 3;
    EXPECT_EQ(record.termination == Termination::Adjudication, adjudicated) << i << ": " << record.reason;
    EXPECT_EQ(record.failure == FailureKind::NoBestMove, !adjudicated) << i << ": " << record.reason;
  }
}

// Red thinks 600 ms a move on a 1000 ms clock: without increment the second move is late; with
// 700 ms a move the clock grows and red keeps going until it stops answering, and the flag falls
// then. The arithmetic move by move is GameClockArithmetic's; here every move that must be in
// time has 450 ms to spare, which a loaded machine meets, and a late one cannot come sooner.
TEST(GameClock, TimeLossWithAndWithoutIncrement) {
  const std::vector<std::string> slowRed = {"sleep:600:h2e2", "sleep:600:h0g2", "sleep:600:i0h0", "stall"};
  GameSettings settings;
  for (const i64 increment : {i64(0), i64(700)}) {
    SearchLimit limit;
    limit.baseMs = 1000;
    limit.incrementMs = increment;
    const GameRecord record =
        testing::PlayBetween(FakeEngine(slowRed, "red"), FakeEngine(CalmBlack, "black"), Start, limit, settings);
    EXPECT_EQ(record.outcome, Outcome::BlackWins) << increment;
    EXPECT_EQ(record.reason, "red loses on time") << increment;
    EXPECT_EQ(record.termination, Termination::TimeForfeit) << increment;
    EXPECT_EQ(record.failure, FailureKind::None) << increment;
    EXPECT_EQ(record.moves.size(), increment == 0 ? 2u : 6u) << increment;
  }
}

// MOVES/BASE: two moves in 1000 ms, the base added for every period. Red's third move fits only
// because the clock was renewed after its second, and its slow fourth move is late. Every margin
// is 200 ms, so that a loaded machine does not decide the test.
TEST(GameClock, MovesPerPeriodRenewsTheClock) {
  const std::vector<std::string> red = {"sleep:400:h2e2", "sleep:400:h0g2", "sleep:400:i0h0", "sleep:1000:a0a1"};
  SearchLimit limit;
  limit.baseMs = 1000;
  limit.movesPerPeriod = 2;
  const GameRecord record =
      testing::PlayBetween(FakeEngine(red, "red"), FakeEngine(CalmBlack, "black"), Start, limit, GameSettings{});
  EXPECT_EQ(record.reason, "red loses on time");
  EXPECT_EQ(record.moves.size(), 6u);
}

}  // namespace
}  // namespace zem::match
