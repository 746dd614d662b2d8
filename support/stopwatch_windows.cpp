#include "support/stopwatch.h"

#include <windows.h>
#include <timeapi.h>

namespace zem {

namespace {

i64 PerformanceFrequency() {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  return frequency.QuadPart > 0 ? frequency.QuadPart : 1;
}

// The system's timer ticks every 15.6 ms unless a program asks for more: Sleep(1), the idle
// loop's pause, would then last 15 ms and delay every reply. Asked once, for the whole process.
struct FineTimer {
  FineTimer() { timeBeginPeriod(1); }
};

}  // namespace

i64 MxStopwatch::Counter() {
  static const i64 frequency = PerformanceFrequency();
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  // Whole seconds and the rest apart, so that the product stays far from overflow.
  const i64 ticks = now.QuadPart;
  return ticks / frequency * CounterFrequency + ticks % frequency * CounterFrequency / frequency;
}

MxStopwatch::MxStopwatch() : frequency(CounterFrequency), start(0) { Restart(); }

void MxStopwatch::Restart() { start = Counter(); }

i64 MxStopwatch::ElapsedMs() const { return TicksToMs(Counter() - start, frequency); }

u32 MxTickCount() { return GetTickCount(); }

void MxSleep(i32 ms) {
  static const FineTimer fineTimer;
  if (ms <= 0) return;
  Sleep(DWORD(ms));
}

}  // namespace zem
