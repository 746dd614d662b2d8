/*
 * Measures time in microsecond ticks of CLOCK_MONOTONIC, from which the stopwatch and the tick
 * count derive milliseconds, and sleeps with nanosleep.
 */
#include "support/stopwatch.h"

#include <ctime>

namespace zem {

i64 MxStopwatch::Counter() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // The divisor is 1000 ns per tick: 2 s and 3500999 ns give 2003500.
  return i64(now.tv_sec) * CounterFrequency + i64(now.tv_nsec) / (1000000000 / CounterFrequency);
}

MxStopwatch::MxStopwatch() : frequency(CounterFrequency), start(0) { Restart(); }

void MxStopwatch::Restart() { start = Counter(); }

i64 MxStopwatch::ElapsedMs() const { return TicksToMs(Counter() - start, frequency); }

u32 MxTickCount() { return u32(MxStopwatch::Counter() / (MxStopwatch::CounterFrequency / 1000)); }

void MxSleep(i32 ms) {
  if (ms <= 0) return;
  // 2500 ms becomes 2 s and 500000000 ns. nanosleep writes the unslept rest back here, so a retry
  // does not start over.
  timespec wait{ms / 1000, long(ms % 1000) * 1000000L};
  // Sleep the whole time even when a signal interrupts.
  while (::nanosleep(&wait, &wait) != 0) {
  }
}

}  // namespace zem
