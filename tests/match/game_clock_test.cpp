// A side's clock in the match runner, move by move: the time a move takes comes off, the
// increment and a new period's base go on, and the flag falls after the time left and the margin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match/game/game_clock.h"

namespace zem::match {
namespace {

struct ClockCase {
  const char* name;
  SearchLimit limit;
  i64 marginMs;
  std::vector<i64> moveMs;  // the time each move took
  std::vector<i64> leftMs;  // the clock after each move that was in time
  i32 lateMove;             // the 0-based move whose flag fell, -1: none
};

SearchLimit Limit(i64 base, i64 increment, i32 movesPerPeriod = 0) {
  SearchLimit limit;
  limit.baseMs = base;
  limit.incrementMs = increment;
  limit.movesPerPeriod = movesPerPeriod;
  return limit;
}

TEST(GameClockArithmetic, EachMoveIsChargedAndTheFlagFallsAfterTheMargin) {
  const ClockCase cases[] = {
      {"no increment: the second move is late", Limit(400, 0), 50, {260, 260}, {140}, 1},
      {"an increment keeps the clock going", Limit(400, 250), 50, {260, 260, 260}, {390, 380, 370}, -1},
      {"the increment comes after the move: not in time for it", Limit(400, 250), 50, {451}, {}, 0},
      {"within the margin: the clock stops at zero", Limit(400, 0), 50, {450, 50, 51}, {0, 0}, 2},
      {"within the margin with an increment", Limit(400, 100), 50, {430, 100}, {100, 100}, -1},
      {"no margin: one millisecond over is late", Limit(400, 0), 0, {400, 1}, {0}, 1},
      {"a new period adds the base after its last move",
       Limit(1000, 0, 2),
       50,
       {400, 400, 400, 400, 1451},
       {600, 1200, 800, 1400},
       4},
      {"a period's time is its own, without the next base", Limit(1000, 0, 2), 50, {400, 651}, {600}, 1},
      {"periods and an increment", Limit(1000, 100, 2), 50, {500, 500}, {600, 1200}, -1},
  };
  for (const ClockCase& c : cases) {
    SCOPED_TRACE(c.name);
    SideClock clock = StartClock(c.limit);
    EXPECT_EQ(clock.leftMs, c.limit.baseMs);
    EXPECT_EQ(clock.movesToGo, c.limit.movesPerPeriod);
    i32 late = -1;
    std::vector<i64> left;
    for (std::size_t i = 0; i < c.moveMs.size(); ++i) {
      const SideClock before = clock;
      if (!ChargeMove(clock, c.limit, c.moveMs[i], c.marginMs)) {
        late = static_cast<i32>(i);
        // A late move changes nothing: the game is over.
        EXPECT_EQ(clock.leftMs, before.leftMs);
        EXPECT_EQ(clock.movesToGo, before.movesToGo);
        break;
      }
      left.push_back(clock.leftMs);
    }
    EXPECT_EQ(late, c.lateMove);
    EXPECT_EQ(left, c.leftMs);
  }
}

}  // namespace
}  // namespace zem::match
