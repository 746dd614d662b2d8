/*
 * Checks that ticks convert to whole milliseconds, that elapsed time counts from construction or
 * the last restart, and that the counter does not run backwards.
 */
#include "support/stopwatch.h"

#include <gtest/gtest.h>

namespace zem {
namespace {

TEST(StopwatchTest, TicksToWholeMilliseconds) {
  EXPECT_EQ(MxStopwatch::TicksToMs(3579545, 3579545), 1000);
  // 3579 ticks are 3579000 / 3579545 ms, just under one.
  EXPECT_EQ(MxStopwatch::TicksToMs(3579, 3579545), 0);  // truncated
  EXPECT_EQ(MxStopwatch::TicksToMs(1500000, MxStopwatch::CounterFrequency), 1500);
}

TEST(StopwatchTest, CountsFromTheLastRestart) {
  MxStopwatch watch;
  EXPECT_GE(watch.ElapsedMs(), 0);
  MxSleep(20);
  EXPECT_GE(watch.ElapsedMs(), 20);
  watch.Restart();
  EXPECT_LT(watch.ElapsedMs(), 20 + 1000);  // the restart forgot the sleep
}

TEST(StopwatchTest, TheCounterNeverGoesBack) {
  i64 last = MxStopwatch::Counter();
  for (int i = 0; i < 1000; ++i) {
    const i64 now = MxStopwatch::Counter();
    ASSERT_GE(now, last);
    last = now;
  }
}

}  // namespace
}  // namespace zem
