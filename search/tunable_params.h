#pragma once

// The numbers of the large level that `zemtool tune` moves: each one's field of the level table,
// its range, and the tuner's start values for the perturbation (c) and the step (a). A tuning
// engine (`zem --tune`) takes them as the options "tune NAME" and plays the large level with them
// in place of the table's; any other engine neither shows nor takes them.

#include <string_view>

#include "search/pruning.h"

namespace zem {

struct TunableParam {
  const char* name;                   // the field's name in the level table
  i32& (*field)(LevelParams& level);  // the field in a level's row
  i32 min, max;
  double c;  // the first perturbation, in the field's units
  double a;  // the first step's gain: a result of r moves the value by about a * r / (2 c)
};

// A field that switches an element off at 0 keeps its minimum above 0, so that tuning cannot
// switch it off; a divisor stays well away from 0. Each c is a small part of the value, and
// a = 2 c^2 throughout, so that every number moves by the same share of its c for a result.
constexpr TunableParam TunableParams[] = {
    {"lmrBase100", [](LevelParams& l) -> i32& { return l.pruning.lmrBase100; }, 0, 200, 10, 200},
    {"lmrDivisor100", [](LevelParams& l) -> i32& { return l.pruning.lmrDivisor100; }, 100, 400, 15, 450},
    {"reverseFutilityMargin", [](LevelParams& l) -> i32& { return l.pruning.reverseFutilityMargin; }, 10, 120, 6, 72},
    {"futilityBase", [](LevelParams& l) -> i32& { return l.pruning.futilityBase; }, 0, 150, 8, 128},
    {"futilityPerPly", [](LevelParams& l) -> i32& { return l.pruning.futilityPerPly; }, 10, 150, 8, 128},
    {"lateMovePruningBase", [](LevelParams& l) -> i32& { return l.pruning.lateMovePruningBase; }, 1, 12, 1, 2},
    {"nullDepthDivisor", [](LevelParams& l) -> i32& { return l.pruning.nullDepthDivisor; }, 2, 12, 1, 2},
    {"razorMargin", [](LevelParams& l) -> i32& { return l.nodes.razorMargin; }, 40, 300, 20, 800},
    {"probCutMargin", [](LevelParams& l) -> i32& { return l.nodes.probCutMargin; }, 20, 200, 10, 200},
    {"reductionDivisor", [](LevelParams& l) -> i32& { return l.histories.reductionDivisor; }, 3000, 30000, 1000,
     2000000},
    {"pruningMargin", [](LevelParams& l) -> i32& { return l.histories.pruningMargin; }, 500, 15000, 400, 320000},
};

// The field's value in a level's row.
constexpr i32 TunableValue(LevelParams level, const TunableParam& param) { return param.field(level); }

// The large level as a tuning engine plays it: the table's row with the tuned fields, and its
// reductions made from them.
struct TunedLevel {
  LevelParams params = LevelTable[PruningLarge];
  ReductionGrid reductions = ReductionTables[PruningLarge];
};

constexpr i32 TunableDefault(const TunableParam& param) { return TunableValue(LevelTable[PruningLarge], param); }

constexpr const TunableParam* FindTunable(std::string_view name) {
  for (const TunableParam& param : TunableParams) {
    if (name == param.name) return &param;
  }
  return nullptr;
}

// Sets the field, clamped to its range, and remakes the reductions.
inline void SetTunable(TunedLevel& level, const TunableParam& param, i32 value) {
  param.field(level.params) = value < param.min ? param.min : value > param.max ? param.max : value;
  level.reductions = MakeReductions(level.params.pruning);
}

}  // namespace zem
