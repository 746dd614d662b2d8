// The endings' one table of names: every ending has a name of its own, and the name gives the
// ending back.
#include "match/game/game_ending.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

namespace zem::match {
namespace {

TEST(GameEnding, EachEndingHasOneNameThatGivesItBack) {
  std::set<std::string_view> names;
  for (int i = int(Ending::None); i <= int(Ending::MatchStopped); ++i) {
    const Ending ending = Ending(i);
    const std::string_view name = EndingName(ending);
    EXPECT_EQ(name.empty(), ending == Ending::None) << i;
    EXPECT_TRUE(names.insert(name).second) << name;
    EXPECT_EQ(EndingNamed(name), ending) << name;
  }
  EXPECT_EQ(names.size(), std::size(EndingNames));
  EXPECT_EQ(EndingNamed("no capture in 60 moves"), Ending::None);
  EXPECT_EQ(EndingNamed("adjudicated"), Ending::Adjudicated);
}

}  // namespace
}  // namespace zem::match
