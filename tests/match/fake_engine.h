#pragma once

// Engines for the match tests: the scripted fake engine (fake_engine/fake_engine.cpp) and games
// between two of them.

#include <memory>
#include <string>
#include <vector>

#include "match/engine/engine_client.h"
#include "match/game/game.h"

namespace zem::match::test {

inline EngineConfig FakeEngine(const std::vector<std::string>& script, const std::string& name = "fake") {
  EngineConfig config;
  config.command = FAKE_ENGINE_BINARY;
  config.args = script;
  config.name = name;
  return config;
}

inline SearchLimit DepthLimit(i32 depth) {
  SearchLimit limit;
  limit.depth = depth;
  return limit;
}

// One game between two engines, both under the same limit.
inline GameRecord PlayBetween(const EngineConfig& red, const EngineConfig& black, const std::string& fen,
                              const SearchLimit& limit, const GameSettings& settings) {
  std::unique_ptr<EngineClient> redClient = MakeEngineClient(red);
  std::unique_ptr<EngineClient> blackClient = MakeEngineClient(black);
  Opening opening{fen, {}, fen};
  return PlayGame(opening, {redClient.get(), limit, false}, {blackClient.get(), limit, false}, settings);
}

}  // namespace zem::match::test
