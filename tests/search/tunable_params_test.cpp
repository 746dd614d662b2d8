#include <gtest/gtest.h>

#include <set>
#include <string>

#include "search/tunable_params.h"

namespace zem {
namespace {

// Every tunable number starts inside its range, with a perturbation the range can hold.
TEST(TunableParams, EachStartsInsideItsRangeWithRoomToPerturb) {
  std::set<std::string> names;
  for (const TunableParam& param : TunableParams) {
    SCOPED_TRACE(param.name);
    EXPECT_TRUE(names.insert(param.name).second);
    EXPECT_LT(param.min, param.max);
    EXPECT_GE(TunableDefault(param), param.min);
    EXPECT_LE(TunableDefault(param), param.max);
    EXPECT_GT(param.c, 0);
    EXPECT_LT(2 * param.c, param.max - param.min);
    EXPECT_GT(param.a, 0);
  }
}

// Setting one number changes that field of the large row and no other tunable one, within its
// range; only the reductions' numbers remake the reductions.
TEST(TunableParams, SettingOneMovesItsOwnFieldOnly) {
  const TunedLevel table;
  for (const TunableParam& param : TunableParams) {
    SCOPED_TRACE(param.name);
    const i32 moved = TunableDefault(param) == param.max ? param.min : param.max;
    TunedLevel level;
    SetTunable(level, param, moved);
    EXPECT_EQ(TunableValue(level.params, param), moved);
    for (const TunableParam& other : TunableParams) {
      if (&other != &param) {
        EXPECT_EQ(TunableValue(level.params, other), TunableDefault(other)) << other.name;
      }
    }
    const bool reductions = &param.field(level.params) == &level.params.pruning.lmrBase100 ||
                            &param.field(level.params) == &level.params.pruning.lmrDivisor100;
    EXPECT_EQ(level.reductions != table.reductions, reductions);

    SetTunable(level, param, param.max + 1000);
    EXPECT_EQ(TunableValue(level.params, param), param.max);
    SetTunable(level, param, param.min - 1000);
    EXPECT_EQ(TunableValue(level.params, param), param.min);
  }
}

}  // namespace
}  // namespace zem
