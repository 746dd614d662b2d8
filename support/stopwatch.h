#pragma once

#include "support/int_types.h"

namespace zem {

// Milliseconds since the last Restart, on the monotonic clock (wall-clock changes do not move it).
class MxStopwatch {
 public:
  MxStopwatch();
  void Restart();
  i64 ElapsedMs() const;

  // Counter ticks to whole milliseconds: multiplication first, division truncating.
  static constexpr i64 TicksToMs(i64 ticks, i64 frequency) { return ticks * 1000 / frequency; }
  // Ticks per second of the counter: microseconds (the system counter, QueryPerformanceCounter on
  // Windows, converted), so that ticks * 1000 stays far from overflow.
  static constexpr i64 CounterFrequency = 1000000;
  static i64 Counter();

 private:
  i64 frequency;
  i64 start;
};

// Monotonic milliseconds, wrapping at 32 bits (a varying seed for a new game).
u32 MxTickCount();
// Blocks the thread for about ms milliseconds.
void MxSleep(i32 ms);

}  // namespace zem
