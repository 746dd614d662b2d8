#pragma once

// A side's clock in a game of the match runner: what a move's time takes off it, what the
// increment and a new period put back, and when the flag falls.

#include "match/engine/engine_config.h"
#include "support/int_types.h"

namespace zem::match {

struct SideClock {
  i64 leftMs = 0;
  i32 movesToGo = 0;  // the MOVES/BASE form: moves left in the period
};

SideClock StartClock(const SearchLimit& limit);

// Charges a move that took elapsedMs: false, the clock untouched, when it came more than marginMs
// after the flag; otherwise the time comes off (never below zero), the increment is added, and
// the period's last move adds the base for the next period.
bool ChargeMove(SideClock& clock, const SearchLimit& limit, i64 elapsedMs, i64 marginMs);

}  // namespace zem::match
