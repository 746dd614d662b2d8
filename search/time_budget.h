#pragma once

#include "support/int_types.h"

namespace zem {

// The longest clock or increment taken, in milliseconds (about 35 years); larger values are
// taken as this, so that no sum or product of the clock arithmetic can overflow.
constexpr i64 MaxClockMs = i64{1} << 40;

// A clock value from a go line brought into 0..MaxClockMs.
i64 ClampClockMs(i64 value);

// The clock fields of a timed "go": either the movestogo form (time T, N moves to go) or the
// increment form, which also serves "go time T" alone (increments 0).
struct ClockRequest {
  bool movesToGoForm = false;
  i64 time = 0;
  i64 opponentTime = 0;
  i32 movesToGo = 0;
  i32 opponentMovesToGo = 0;
  i64 increment = 0;
  i64 opponentIncrement = 0;
  bool opponentGiven = false;
};

// The three millisecond budgets of a clock search; always
// 1 <= checkAfter <= target <= hardLimit.
struct TimeBudget {
  i64 checkAfter = 1;
  i64 target = 1;
  i64 hardLimit = 1;
};

// Turns the clocks into budgets. useMillisec false means the times are in seconds; every value
// is clamped (negative ones to 0) before any arithmetic.
// ponderTimeBonus adds a quarter to the target, since pondering usually saves thinking time.
TimeBudget AllocateTime(const ClockRequest& request, bool useMillisec, bool ponderTimeBonus);

// The budgets of the levels with an adaptive clock (search/time_manager.h), with the same
// units, clamps and reserve: the time left less the reserve, spread over the moves to go (or 20
// expected moves) plus the increment, is the target; the driver weighs it by how settled the
// search is, and the hard limit lets it go up to five times that, never beyond half the usable
// time (all of it on the last move before the control).
TimeBudget AllocateAdaptiveTime(const ClockRequest& request, bool useMillisec, bool ponderTimeBonus);

// Whether a clock of a level with the adaptive clock takes it: only a control with moves to go,
// where the classical arithmetic spends the whole clock on the last move before the control; in
// increment games the classical rule played as well.
inline bool AdaptiveClockFor(bool levelAdaptive, const ClockRequest& request) {
  return levelAdaptive && request.movesToGoForm;
}

// The one or the other.
inline TimeBudget AllocateTimeFor(bool adaptive, const ClockRequest& request, bool useMillisec, bool ponderTimeBonus) {
  return adaptive ? AllocateAdaptiveTime(request, useMillisec, ponderTimeBonus)
                  : AllocateTime(request, useMillisec, ponderTimeBonus);
}

}  // namespace zem
