#pragma once

// What the runner knows about an engine before it starts it, and the limits a search runs under.

#include <optional>
#include <string>
#include <vector>

#include "support/int_types.h"

namespace zem::match {

enum class Protocol { Ucci, Uci };
// The unit of UCCI clock times: milliseconds when the engine announces usemillisec, else
// seconds, unless the user names the unit.
enum class TimeUnits { Auto, Milliseconds, Seconds };

// The names the command line spells them with (proto=, units=).
constexpr const char* ProtocolName(Protocol protocol) { return protocol == Protocol::Uci ? "uci" : "ucci"; }
constexpr const char* TimeUnitsName(TimeUnits units) {
  switch (units) {
    case TimeUnits::Milliseconds:
      return "ms";
    case TimeUnits::Seconds:
      return "s";
    case TimeUnits::Auto:
      break;
  }
  return "auto";
}

// One engine's limits: a clock (base plus increment, or moves per period), a fixed depth or a
// fixed time per move; a depth, then a move time, takes the place of a clock.
struct SearchLimit {
  i64 baseMs = 0;
  i64 incrementMs = 0;
  i32 movesPerPeriod = 0;  // > 0: the MOVES/BASE form, base added every period
  i32 depth = 0;
  i64 moveTimeMs = 0;
  bool Timed() const { return baseMs > 0; }
};

struct EngineConfig {
  std::string command;
  std::vector<std::string> args;
  std::string name;
  Protocol protocol = Protocol::Ucci;
  std::string directory;
  std::vector<std::string> initLines;  // sent as given after the handshake
  bool ranksFromOne = false;           // the engine counts ranks 1..10
  TimeUnits units = TimeUnits::Auto;
  std::optional<SearchLimit> limit;  // overrides the match's limit
};

}  // namespace zem::match
