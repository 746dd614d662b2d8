// The strength levels' table: each level plays deeper (or at least as deep with more pruning or
// knowledge) and stronger than the one below, full strength caps nothing, and UCI_Elo finds its
// level back.
#include "support/strength_levels.h"

#include <gtest/gtest.h>

namespace zem {
namespace {

TEST(StrengthLevels, EachLevelIsAboveTheOneBelow) {
  for (i32 level = 2; level < FullStrength; ++level) {
    const StrengthLevel& below = StrengthLevelOf(level - 1);
    const StrengthLevel& here = StrengthLevelOf(level);
    EXPECT_GT(here.elo, below.elo) << level;
    EXPECT_GE(here.depth, below.depth) << level;
    EXPECT_GE(here.pruning, below.pruning) << level;
    EXPECT_GE(here.knowledge, below.knowledge) << level;
    EXPECT_TRUE(here.depth > below.depth || here.pruning > below.pruning || here.knowledge > below.knowledge) << level;
    EXPECT_GE(here.pruning, 0) << level;
    EXPECT_LT(here.knowledge, GradedLevelCount) << level;
  }
  const StrengthLevel& full = StrengthLevelOf(FullStrength);
  EXPECT_EQ(full.depth, 0);
  EXPECT_EQ(full.pruning, FromUser);
  EXPECT_EQ(full.knowledge, FromUser);
  EXPECT_GT(full.elo, StrengthLevelElo(FullStrength - 1));
}

TEST(StrengthLevels, OutOfRangeLevelsAreTheNearestOnes) {
  EXPECT_EQ(&StrengthLevelOf(0), &StrengthLevelOf(1));
  EXPECT_EQ(&StrengthLevelOf(-5), &StrengthLevelOf(1));
  EXPECT_EQ(&StrengthLevelOf(FullStrength + 1), &StrengthLevelOf(FullStrength));
}

TEST(StrengthLevels, UciEloFindsTheStrongestLevelNotAboveIt) {
  EXPECT_EQ(LevelForElo(0), 1);
  EXPECT_EQ(LevelForElo(StrengthLevelElo(1) - 1), 1);
  for (i32 level = 1; level <= FullStrength; ++level) {
    EXPECT_EQ(LevelForElo(StrengthLevelElo(level)), level) << level;
    if (level > 1) {
      EXPECT_EQ(LevelForElo(StrengthLevelElo(level) - 1), level - 1) << level;
    }
  }
  EXPECT_EQ(LevelForElo(StrengthLevelElo(FullStrength) + 1000), FullStrength);
}

}  // namespace
}  // namespace zem
