#pragma once

// Levels a player understands, 1 (a beginner's) to 10 (the engine at full strength): each lower
// level searches to a fixed depth with less of the engine's pruning and knowledge, set through
// the engine's announced Pruning and Knowledge options where it has them. The depths and
// features are a first guess, to be measured in matches of each level against the next.

#include <string_view>

#include "support/int_types.h"

namespace zem::gui {

struct Level {
  i32 depth;                   // 0: the limit the player chose
  std::string_view pruning;    // a value of the Pruning option, empty: the player's choice
  std::string_view knowledge;  // a value of the Knowledge option
};

constexpr i32 FullStrength = 10;

constexpr Level Levels[FullStrength] = {
    {1, "none", "none"},     {1, "none", "small"},     {2, "small", "small"},  {3, "small", "medium"},
    {4, "medium", "medium"}, {5, "medium", "medium"},  {6, "large", "large"},  {8, "large", "large"},
    {11, "large", "large"},  {0, "", ""},
};

constexpr const Level& LevelOf(i32 level) { return Levels[(level < 1 ? 1 : level > FullStrength ? FullStrength : level) - 1]; }

}  // namespace zem::gui
