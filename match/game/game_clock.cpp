/*
 * Keeps one side's time from move to move; StartClock fills the first period.
 */
#include "match/game/game_clock.h"

#include <algorithm>

namespace zem::match {

SideClock StartClock(const SearchLimit& limit) { return {limit.baseMs, limit.movesPerPeriod}; }

bool ChargeMove(SideClock& clock, const SearchLimit& limit, i64 elapsedMs, i64 marginMs) {
  if (elapsedMs > clock.leftMs + marginMs) return false;
  // With 1000 ms left, a move of 1030 ms inside the margin leaves just the increment.
  clock.leftMs = std::max<i64>(clock.leftMs - elapsedMs, 0) + limit.incrementMs;
  if (limit.movesPerPeriod > 0 && --clock.movesToGo == 0) {
    clock.leftMs += limit.baseMs;
    clock.movesToGo = limit.movesPerPeriod;
  }
  return true;
}

}  // namespace zem::match
