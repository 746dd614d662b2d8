#pragma once

// What both soaks keep of their conversation: the last lines, the first failure with them, the
// reading of one reply line, and the run's length and seed from the environment.

#include <cstdlib>
#include <deque>
#include <optional>
#include <string>

#include "tests/e2e/engine_process.h"

namespace zem::soak {

class SoakTranscript {
 public:
  void Note(const std::string& entry) {
    lines.push_back(entry.size() > 160 ? entry.substr(0, 160) + "... (" + std::to_string(entry.size()) + " bytes)"
                                       : entry);
    if (lines.size() > 40) lines.pop_front();
  }

  // Keeps the first failure with the lines before it; always false.
  bool Fail(const std::string& what) {
    if (failure.empty()) {
      failure = what + "\nlast lines (> sent, < received):";
      for (const std::string& entry : lines) failure += "\n  " + entry;
    }
    return false;
  }

  // A line from the engine, or a failure when none comes in time or the engine has gone.
  std::optional<std::string> Receive(e2e::EngineProcess& engine, int timeoutMs) {
    std::optional<std::string> line = engine.ReadLine(timeoutMs);
    if (!line) {
      Fail(engine.IsRunning() ? "no line within " + std::to_string(timeoutMs) + " ms"
                              : "the engine exited before quit");
      return std::nullopt;
    }
    Note("< " + *line);
    return line;
  }

  const std::string& Failure() const { return failure; }

 private:
  std::deque<std::string> lines;
  std::string failure;
};

inline long long EnvNumber(const char* name, long long fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::atoll(text) : fallback;
}

// How long "isready" may wait for "readyok", and the bound on a search's reply (only a hang is
// bounded: the budgets are tiny); the sanitizer build runs several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr int ReadyWithinMs = 3000;
constexpr int SearchWithinMs = 60000;
#else
constexpr int ReadyWithinMs = 1000;
constexpr int SearchWithinMs = 20000;
#endif

}  // namespace zem::soak
