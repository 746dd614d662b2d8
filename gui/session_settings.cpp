// A game session's settings from the page: mode, side, limit, the engine's levels, MultiPV.
#include "gui/game_session.h"

#include <algorithm>
#include <cstdio>

#include "gui/engine_settings.h"
#include "gui/levels.h"

namespace zem::gui {

using match::Clock;
using nlohmann::json;

namespace {

// A whole number from the page within its bounds.
bool ReadBounded(const json& value, i64 low, i64 high, i64& out) {
  // A fraction or a number sent as text is refused, and out keeps its value on each refusal.
  if (!value.is_number_integer()) return false;
  const i64 n = value.get<i64>();
  if (n < low || n > high) return false;
  out = n;
  return true;
}

}  // namespace

// The same words that ConfigureLocked accepts as "mode".
const char* ModeText(SessionMode mode) {
  return mode == SessionMode::Analyse ? "analyse" : mode == SessionMode::Free ? "free" : "play";
}

// The same words that ConfigureLocked accepts as the limit's "kind".
const char* LimitText(LimitKind kind) {
  return kind == LimitKind::Depth ? "depth" : kind == LimitKind::Clock ? "clock" : "movetime";
}

// Describes the engine's strength in a short text, such as "level 3, depth N" below full strength,
// where the level's depth takes the place of the chosen limit just as in RunJob.
std::string LevelText(const SessionSettings& settings) {
  // %g drops trailing zeros: 1500 ms becomes "1.5", 2000 ms becomes "2".
  auto seconds = [](i64 ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(ms) / 1000);
    return std::string(text);
  };
  std::string text = "level " + std::to_string(settings.level) + ", ";
  if (settings.level < FullStrength) {
    text += "depth " + std::to_string(LevelOf(settings.level).depth);
  } else if (settings.limit.kind == LimitKind::Depth) {
    text += "depth " + std::to_string(settings.limit.depth);
  } else if (settings.limit.kind == LimitKind::Clock) {
    // Dividing by 60 first lets the seconds helper print minutes: a base of 600000 ms becomes
    // 10000 and prints as "10".
    text += seconds(settings.limit.baseMs / 60) + " min + " + seconds(settings.limit.incrementMs) + " s";
  } else {
    text += seconds(settings.limit.moveTimeMs) + " s a move";
  }
  // Below full strength ApplyOptions can replace the chosen Pruning and Knowledge with the level's
  // own, so naming the chosen values here could mislead.
  if (settings.level == FullStrength) {
    for (const auto& [name, value] : settings.levels) text += ", " + name + " " + value;
  }
  return text;
}

// Uses the keys that ConfigureLocked reads. The limit carries the values of all three kinds,
// whichever is in force, so the page can fill the fields of the others too. The caller holds the
// mutex.
json GameSession::SettingsJsonLocked() const {
  json limit = {{"kind", LimitText(settings.limit.kind)},
                {"ms", settings.limit.moveTimeMs},
                {"depth", settings.limit.depth},
                {"base", settings.limit.baseMs},
                {"inc", settings.limit.incrementMs}};
  return {{"mode", ModeText(settings.mode)},
          {"engineSide", settings.engineRed ? "red" : "black"},
          {"limit", limit},
          {"levels", settings.levels},
          {"multiPv", settings.multiPv},
          {"level", settings.level}};
}

std::string GameSession::Configure(const json& request) {
  if (!request.is_object()) return "settings are a JSON object";
  std::lock_guard<std::mutex> lock(mutex);
  // GameChanged follows only an accepted request; a refused one leaves the running search alone.
  if (std::string problem = ConfigureLocked(request); !problem.empty()) return problem;
  GameChanged();
  return {};
}

// The page's settings, each checked before any is taken. The limits' messages are in the units
// of the page's fields: seconds and minutes.
std::string GameSession::ConfigureLocked(const json& request) {
  if (!request.is_object()) return "settings are a JSON object";
  // Starting from the present settings means that a key missing from the request keeps its value.
  SessionSettings next = settings;
  for (const auto& [key, value] : request.items()) {
    if (key == "mode") {
      // A value that is not text becomes the empty string and falls through to the error below.
      const std::string mode = value.is_string() ? value.get<std::string>() : "";
      if (mode == "play") {
        next.mode = SessionMode::Play;
      } else if (mode == "analyse") {
        next.mode = SessionMode::Analyse;
      } else if (mode == "free") {
        next.mode = SessionMode::Free;
      } else {
        return "mode is play, analyse or free";
      }
    } else if (key == "engineSide") {
      const std::string side = value.is_string() ? value.get<std::string>() : "";
      if (side != "red" && side != "black") return "engineSide is red or black";
      next.engineRed = side == "red";
    } else if (key == "limit") {
      // A kind sets its own fields and leaves those of the others, so going from a move time to a
      // depth and back keeps the old time at hand.
      if (!value.is_object() || !value.contains("kind") || !value["kind"].is_string()) return "limit needs a kind";
      const std::string kind = value["kind"].get<std::string>();
      i64 n = 0;
      if (kind == "movetime") {
        // The bounds are in milliseconds, the message in seconds: 50 is 0.05 and 3600000 is 3600.
        if (!value.contains("ms") || !ReadBounded(value["ms"], 50, 3600000, n))
          return "the seconds a move are 0.05 to 3600";
        next.limit.kind = LimitKind::MoveTime;
        next.limit.moveTimeMs = n;
      } else if (kind == "depth") {
        if (!value.contains("depth") || !ReadBounded(value["depth"], 1, 64, n)) return "depth is 1 to 64";
        next.limit.kind = LimitKind::Depth;
        next.limit.depth = i32(n);
      } else if (kind == "clock") {
        i64 increment = 0;
        // 1000 ms is the 1 second of the message, and 36000000 ms its 600 minutes.
        if (!value.contains("base") || !ReadBounded(value["base"], 1000, 36000000, n))
          return "the clock's base is 1 second to 600 minutes";
        if (!value.contains("inc") || !ReadBounded(value["inc"], 0, 600000, increment))
          return "the increment is 0 to 600 seconds";
        next.limit.kind = LimitKind::Clock;
        next.limit.baseMs = n;
        next.limit.incrementMs = increment;
      } else {
        return "limit kind is movetime, depth or clock";
      }
    } else if (key == "levels") {
      if (!value.is_object()) return "levels are an object of option names and values";
      // Options named here are merged into the levels already chosen; the ones not named stay as
      // they are.
      for (const auto& [name, optionValue] : value.items()) {
        const match::EngineOption* option = client->FindOption(name);
        if (option == nullptr) return "the engine has no option \"" + name + "\"";
        // The same test picks the options that StateLocked offers, so a request cannot reach an
        // option that the page is not meant to set.
        if (!Settable(option->name)) return option->name + " cannot be set from the page";
        // Options are kept and sent to the engine as text, so 12 becomes "12" and true becomes
        // "true"; a fraction such as 1.5 has to come as text.
        std::string text;
        if (optionValue.is_string()) {
          text = optionValue.get<std::string>();
        } else if (optionValue.is_number_integer()) {
          text = std::to_string(optionValue.get<i64>());
        } else if (optionValue.is_boolean()) {
          text = optionValue.get<bool>() ? "true" : "false";
        } else {
          return "the value of " + option->name + " must be text, a number or true/false";
        }
        if (std::string problem = CheckOptionValue(*option, text); !problem.empty()) return problem;
        // Stored under the option's own name rather than the request's key, because ApplyOptions
        // remembers by name what it has already sent.
        next.levels[option->name] = text;
      }
    } else if (key == "level") {
      i64 n = 0;
      // FullStrength itself is allowed; it is the level at which the time or depth limit decides
      // the engine's moves.
      if (!ReadBounded(value, 1, FullStrength, n)) return "the level is 1 to " + std::to_string(FullStrength);
      next.level = i32(n);
    } else if (key == "multiPv") {
      const match::EngineOption* option = client->FindOption("MultiPV");
      // Without a MultiPV option the engine shows one line, so 1 is the one value accepted. The
      // outer max below keeps 1 valid even if the option announces a smaller maximum.
      const i64 most = option ? std::min<i64>(MaxMultiPv, option->max) : 1;
      i64 n = 0;
      if (!ReadBounded(value, 1, std::max<i64>(most, 1), n))
        return "multiPv is 1 to " + std::to_string(most) + " for this engine";
      next.multiPv = i32(n);
    } else {
      // An unknown key refuses the whole request, including the valid keys read before it.
      return "unknown setting \"" + key + "\"";
    }
  }
  // Worked out before settings is overwritten, as it needs the old values. The clocks restart when
  // the clock is newly chosen or its base changes; a new increment alone, say 0 to 5000 ms, leaves
  // the remaining times standing.
  const bool clockChanged = next.limit.kind == LimitKind::Clock &&
                            (settings.limit.kind != LimitKind::Clock || next.limit.baseMs != settings.limit.baseMs);
  settings = next;
  if (clockChanged) {
    clockMs[0] = clockMs[1] = settings.limit.baseMs;
    // The side to move starts its turn afresh, or the time since the previous start would be taken
    // from the new base.
    turnStarted = Clock::now();
  }
  return {};
}

}  // namespace zem::gui
