/*
 * Decides which engine options a page may change and whether a proposed value fits what the engine
 * announced. Names are matched without regard to case against a fixed list, and values are checked
 * by option type. An empty string means the value is accepted and a text is the reason for
 * refusal, so callers test for emptiness.
 */
#include "gui/engine_settings.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace zem::gui {

namespace {

// The engine's options a page may set: strength and resources, never files or protocol switches.
constexpr const char* SettableOptions[] = {"pruning", "knowledge", "skill level", "threads", "hash", "hashsize"};

}  // namespace

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Only the given name is lowered, so an entry of SettableOptions written with a capital would
// never match.
bool Settable(const std::string& name) {
  const std::string lower = Lower(name);
  for (const char* allowed : SettableOptions) {
    if (lower == allowed) return true;
  }
  return false;
}

std::string CheckOptionValue(const match::EngineOption& option, const std::string& value) {
  if (option.type == "combo") {
    if (std::find(option.vars.begin(), option.vars.end(), value) != option.vars.end()) return {};
    return "\"" + value + "\" is not a value of " + option.name;
  }
  if (option.type == "spin") {
    try {
      std::size_t used = 0;
      const long long n = std::stoll(value, &used);
      // stoll stops at the first character that is no digit, so "12x" gives used 2 against size 3
      // and is refused. Text without a number, or one too large, throws and ends at the same
      // message.
      if (used == value.size() && n >= option.min && n <= option.max) return {};
    } catch (const std::exception&) {
    }
    return option.name + " takes a whole number from " + std::to_string(option.min) + " to " +
           std::to_string(option.max);
  }
  if (option.type == "check") {
    if (value == "true" || value == "false") return {};
    return option.name + " takes true or false";
  }
  return option.name + " cannot be set from the page";
}

std::vector<std::string> LevelValues(const match::EngineOption& option) {
  constexpr std::string_view Ladder[] = {"none", "small", "medium", "large"};
  auto rank = [&](const std::string& value) {
    for (std::size_t i = 0; i < std::size(Ladder); ++i) {
      if (Lower(value) == Ladder[i]) return int(i);
    }
    return -1;
  };
  std::vector<std::string> values = option.vars;
  // A single value outside the ladder ranks -1 and leaves the whole list in the announced order.
  if (std::all_of(values.begin(), values.end(), [&](const std::string& v) { return rank(v) >= 0; })) {
    std::sort(values.begin(), values.end(),
              [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
  }
  return values;
}

}  // namespace zem::gui
