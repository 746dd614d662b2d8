// Deep count of the start position's legal move tree.
#include <gtest/gtest.h>

#include <memory>

#include "board/perft.h"
#include "board/position.h"

namespace zem {
namespace {

TEST(PerftSlow, StartPositionToDepthFive) {
  auto pos = std::make_unique<Position>();
  EXPECT_EQ(perft(*pos, 5), 133312995u);
}

TEST(PerftSlow, StartPositionEvasionsToDepthFour) {
  auto pos = std::make_unique<Position>();
  const EvasionCheckedPerft r = perftCheckingEvasions(*pos, 4);
  EXPECT_TRUE(r.evasionsAgree) << r.mismatchFen;
  EXPECT_EQ(r.nodes, 3290240u);
}

}  // namespace
}  // namespace zem
