#pragma once

// Engines for the match tests: the scripted fake engine (fake_engine/fake_engine.cpp) and games
// between two of them.

#include <memory>
#include <string>
#include <vector>

#include "match/engine/engine_client.h"
#include "match/game/game.h"

namespace zem::testing {

inline match::EngineConfig FakeEngine(const std::vector<std::string>& script, const std::string& name = "fake") {
  match::EngineConfig config;
  config.command = FAKE_ENGINE_BINARY;
  config.args = script;
  config.name = name;
  return config;
}

inline match::SearchLimit DepthLimit(i32 depth) {
  match::SearchLimit limit;
  limit.depth = depth;
  return limit;
}

// One game between two engines, both under the same limit.
inline match::GameRecord PlayBetween(const match::EngineConfig& red, const match::EngineConfig& black,
                                     const std::string& fen, const match::SearchLimit& limit,
                                     const match::GameSettings& settings) {
  std::unique_ptr<match::EngineClient> redClient = match::MakeEngineClient(red);
  std::unique_ptr<match::EngineClient> blackClient = match::MakeEngineClient(black);
  match::Opening opening{fen, {}, fen};
  return match::PlayGame(opening, {redClient.get(), limit, false}, {blackClient.get(), limit, false}, settings);
}

}  // namespace zem::testing
