#pragma once

// The numbers of the large level that `zemtool tune` moves: each one's field of the level table,
// its range, and the tuner's start values for the perturbation (c) and the step (a). A tuning
// engine (`zem --tune`) takes them as the options "tune NAME" and plays the large level with them
// in place of the table's; any other engine neither shows nor takes them.

#include <string_view>

#include "search/pruning.h"

namespace zem {

struct TunableParam {
  const char* name;  // the field's name in the level table
  i32 PruningParams::*field;
  i32 min, max;
  double c;  // the first perturbation, in the field's units
  double a;  // the first step's gain: a result of r moves the value by about a * r / (2 c)
};

// A field that switches an element off at 0 keeps its minimum above 0, so that tuning cannot
// switch it off; a divisor stays well away from 0.
constexpr TunableParam TunableParams[] = {
    {"lmrBase100", &PruningParams::lmrBase100, 0, 200, 10, 200},
    {"lmrDivisor100", &PruningParams::lmrDivisor100, 100, 400, 15, 450},
    {"reverseFutilityMargin", &PruningParams::reverseFutilityMargin, 10, 120, 6, 72},
    {"futilityBase", &PruningParams::futilityBase, 0, 150, 8, 128},
    {"futilityPerPly", &PruningParams::futilityPerPly, 10, 150, 8, 128},
    {"lateMovePruningBase", &PruningParams::lateMovePruningBase, 1, 12, 1, 2},
    {"nullDepthDivisor", &PruningParams::nullDepthDivisor, 2, 12, 1, 2},
};

// The large level as a tuning engine plays it: the table's row with the tuned fields, and its
// reductions made from them.
struct TunedLevel {
  LevelParams params = LevelTable[PruningLarge];
  ReductionGrid reductions = ReductionTables[PruningLarge];
};

constexpr i32 TunableDefault(const TunableParam& param) { return LevelTable[PruningLarge].pruning.*param.field; }

constexpr const TunableParam* FindTunable(std::string_view name) {
  for (const TunableParam& param : TunableParams) {
    if (name == param.name) return &param;
  }
  return nullptr;
}

// Sets the field, clamped to its range, and remakes the reductions.
inline void SetTunable(TunedLevel& level, const TunableParam& param, i32 value) {
  level.params.pruning.*param.field = value < param.min ? param.min : value > param.max ? param.max : value;
  level.reductions = MakeReductions(level.params.pruning);
}

}  // namespace zem
