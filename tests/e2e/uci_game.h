#pragma once

// Helpers for the end-to-end tests of searches: a started engine, the best move of a reply, and
// the engine's own rules to check that a move may be played.

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "board/position.h"
#include "board/tables.h"
#include "tests/e2e/engine_process.h"
#include "tests/e2e/session_helpers.h"

namespace zem::e2e {

inline std::vector<std::string> SplitWords(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

inline bool HasPrefix(const std::string& line, std::string_view prefix) {
  return line.compare(0, prefix.size(), prefix) == 0;
}

// The lines of one search: everything up to and including "bestmove ..." or "nobestmove".
inline std::optional<std::vector<std::string>> ReadSearch(EngineProcess& engine, int timeoutMs = DefaultTimeoutMs) {
  return engine.ReadUntilMatch(
      [](const std::string& line) { return HasPrefix(line, "bestmove ") || line == "nobestmove"; }, timeoutMs);
}

// A position kept by the engine's own rules, to judge the moves an engine answers with.
class Referee {
 public:
  explicit Referee(std::string_view fen = StartFen) : position(std::make_unique<Position>()) {
    buildTables();
    position->loadFen(fen);
  }

  // Plays the move when it is legal here; false (nothing changed) otherwise.
  bool Play(const std::string& text) {
    const Move move = textToMove(text);
    if (text.size() != 4 || move == NoMove || !position->isValidMove(move)) return false;
    if (!position->makeMove(move)) return false;
    moves.push_back(text);
    return true;
  }

  bool IsLegal(const std::string& text) {
    if (!Play(text)) return false;
    position->unmakeMove();
    moves.pop_back();
    return true;
  }

  // "position startpos moves ..." for the game so far.
  std::string PositionCommand() const {
    std::string line = "position startpos";
    if (!moves.empty()) line += " moves";
    for (const std::string& m : moves) line += " " + m;
    return line;
  }

  std::unique_ptr<Position> position;
  std::vector<std::string> moves;
};

// An engine that has answered "ucci".
inline std::unique_ptr<EngineProcess> StartedEngine(const EngineLaunch& launch = EngineLaunch{}) {
  auto engine = std::make_unique<EngineProcess>(launch);
  if (!engine->Started() || !Handshake(*engine)) return nullptr;
  return engine;
}

}  // namespace zem::e2e
