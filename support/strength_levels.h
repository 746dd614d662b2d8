#pragma once

// The strength levels a player picks, 1 (a beginner's) to FullStrength: each level below full
// strength searches to a fixed depth with less of the engine's pruning and knowledge. One table
// for the engine's Level option and the browser GUI's levels; the Elo steps between the levels
// were measured in matches of each level against the next.

#include "support/int_types.h"
#include "support/level_names.h"

namespace zem {

struct StrengthLevel {
  i32 elo;        // measured in games of each level against the next, level 1 put at 500
  i32 depth;      // the last iteration; 0: no cap (full strength)
  i32 pruning;    // an index of GradedLevelNames; FromUser at full strength: the user's choice
  i32 knowledge;  // the same for the knowledge level
};

constexpr i32 FullStrength = 10;
constexpr i32 FromUser = -1;

constexpr StrengthLevel StrengthLevels[FullStrength] = {
    {500, 1, 0, 0},  {1050, 1, 0, 1}, {1500, 2, 1, 1}, {1810, 3, 1, 2}, {1990, 4, 2, 2},
    {2210, 5, 2, 2}, {2450, 6, 3, 3}, {2680, 7, 3, 3}, {3100, 9, 3, 3}, {3380, 0, FromUser, FromUser},
};

constexpr i32 ClampStrengthLevel(i32 level) { return level < 1 ? 1 : level > FullStrength ? FullStrength : level; }
constexpr const StrengthLevel& StrengthLevelOf(i32 level) { return StrengthLevels[ClampStrengthLevel(level) - 1]; }
constexpr i32 StrengthLevelElo(i32 level) { return StrengthLevelOf(level).elo; }

// The strongest level whose Elo does not pass the one asked for; level 1 below its Elo.
constexpr i32 LevelForElo(i32 elo) {
  i32 level = 1;
  while (level < FullStrength && StrengthLevelElo(level + 1) <= elo) ++level;
  return level;
}

}  // namespace zem
