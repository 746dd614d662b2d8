#pragma once

// The strength levels of the engine's own table (support/strength_levels.h) in the words of the
// engine options the page sets: each level below full strength searches to a fixed depth and
// sets the announced Pruning and Knowledge options where an engine has them.

#include <string>

#include "support/strength_levels.h"

namespace zem::gui {

using zem::FullStrength;

struct Level {
  i32 depth;              // 0: the limit the player chose
  std::string pruning;    // a value of the Pruning option, empty: the player's choice
  std::string knowledge;  // a value of the Knowledge option
};

inline std::string GradedLevelWord(i32 index) {
  if (index == FromUser) return {};
  std::string word;
  for (const char16_t* c = GradedLevelNames[index]; *c != 0; ++c) word += static_cast<char>(*c);
  return word;
}

inline Level LevelOf(i32 level) {
  const StrengthLevel& row = StrengthLevelOf(level);
  return {row.depth, GradedLevelWord(row.pruning), GradedLevelWord(row.knowledge)};
}

}  // namespace zem::gui
