// The tuner's options through the real binary: shown and taken by `zem --tune` only, and the
// large level played with them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "search/tunable_params.h"
#include "tests/e2e/uci_mode_session.h"

namespace zem::e2e {
namespace {

using Lines = std::vector<std::string>;

std::unique_ptr<EngineProcess> UciEngine(bool tuning, Lines& handshake) {
  EngineLaunch launch;
  if (tuning) launch.arguments = {"--tune"};
  auto engine = std::make_unique<EngineProcess>(launch);
  if (!engine->Started() || !engine->Send("uci")) return nullptr;
  const auto lines = engine->ReadUntil("uciok");
  if (!lines) return nullptr;
  handshake = *lines;
  engine->Send("setoption name OwnBook value false");
  return engine;
}

Lines TuneLines(const Lines& lines) {
  Lines tune;
  for (const std::string& line : lines) {
    if (line.rfind("option name tune ", 0) == 0) tune.push_back(line);
  }
  return tune;
}

long long DepthNodes(EngineProcess& engine) {
  engine.Send(std::string("position fen ") + Middlegame);
  engine.Send("go depth 8");
  const auto lines = ReadUciSearch(engine);
  if (!lines || lines->size() < 2) return -1;
  return ParseInfo((*lines)[lines->size() - 2]).value_or(InfoLine{}).nodes;
}

TEST(TuneOptionTest, OnlyATuningEngineShowsAndTakesTheTunableFields) {
  Lines handshake;
  auto plain = UciEngine(false, handshake);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(handshake, UciHandshakeLines());
  plain->Send("setoption name tune lmrBase100 value 90");
  const auto refused = Synchronise(*plain);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(*refused, Lines{"info string no such option: tune lmrBase100"});

  auto tuning = UciEngine(true, handshake);
  ASSERT_NE(tuning, nullptr);
  Lines expected;
  for (const TunableParam& param : TunableParams) {
    expected.push_back(std::string("option name tune ") + param.name + " type spin default " +
                       std::to_string(TunableDefault(param)) + " min " + std::to_string(param.min) + " max " +
                       std::to_string(param.max));
  }
  EXPECT_EQ(TuneLines(handshake), expected);
  // The other options are those of any engine, and come first.
  Lines rest = UciHandshakeLines();
  rest.insert(rest.end() - 1, expected.begin(), expected.end());
  EXPECT_EQ(handshake, rest);

  tuning->Send("setoption name tune lmrBase100 value 201");
  tuning->Send("setoption name tune lmrBase100 value x");
  tuning->Send("setoption name Tune LmrBase100 value 90");
  const auto replies = Synchronise(*tuning);
  ASSERT_TRUE(replies.has_value());
  const std::string range = "info string tune lmrBase100: the value must be a number from 0 to 200";
  EXPECT_EQ(*replies, (Lines{range, range}));
}

// With the table's values a tuning engine searches the same tree; a tuned value changes it, and
// only at the large level.
TEST(TuneOptionTest, TheTunedValuesChangeTheLargeLevelOnly) {
  Lines handshake;
  auto plain = UciEngine(false, handshake);
  auto tuning = UciEngine(true, handshake);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(tuning, nullptr);
  const long long table = DepthNodes(*plain);
  EXPECT_GT(table, 0);
  EXPECT_EQ(DepthNodes(*tuning), table);
  for (auto* engine : {plain.get(), tuning.get()}) engine->Send("ucinewgame");
  tuning->Send("setoption name tune lmrDivisor100 value 120");
  tuning->Send("setoption name tune futilityBase value 0");
  EXPECT_NE(DepthNodes(*tuning), table);
  for (auto* engine : {plain.get(), tuning.get()}) {
    engine->Send("ucinewgame");
    engine->Send("setoption name Pruning value medium");
  }
  EXPECT_EQ(DepthNodes(*tuning), DepthNodes(*plain));
}

}  // namespace
}  // namespace zem::e2e
