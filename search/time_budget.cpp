#include "search/time_budget.h"

#include <algorithm>

namespace zem {

namespace {

// Kept back from the remaining time so that the move arrives before the flag falls.
constexpr i64 kReserveMs = 400;
// The double nearest to 1 / 2.7: the share of a move's time after which the driver starts
// asking whether another iteration fits.
constexpr double kCheckAfterFactor = 0.37037037037037035;
// Moves assumed to be left when the controller gives an increment instead of moves to go.
constexpr i64 kAssumedMovesLeft = 20;
// The hard limit may be this many times the target.
constexpr i64 kHardLimitFactor = 10;

// The adaptive budgets: moves expected in a game with an increment, the longest horizon of a
// moves-to-go control, the hard limit as a multiple of the target, and the share of the usable
// time that one move may take while other moves of the control remain.
constexpr i64 kAdaptiveMovesLeft = 20;
constexpr i64 kAdaptiveLongestHorizon = 50;
constexpr i64 kAdaptiveHardFactor = 5;
constexpr i64 kAdaptiveShareDivisor = 2;
constexpr i64 kAdaptiveCheckAfterDivisor = 8;

i64 Truncate(double value) { return static_cast<i64>(value); }

// A clock value in the request's unit, clamped before it is turned into milliseconds.
i64 ClockMs(i64 value, bool useMillisec) {
  return useMillisec ? ClampClockMs(value) : std::clamp<i64>(value, 0, MaxClockMs / 1000) * 1000;
}

}  // namespace

i64 ClampClockMs(i64 value) { return std::clamp<i64>(value, 0, MaxClockMs); }

TimeBudget AllocateTime(const ClockRequest& request, bool useMillisec, bool ponderTimeBonus) {
  i64 own = ClockMs(request.time, useMillisec);
  i64 opponent = ClockMs(request.opponentTime, useMillisec);
  i64 increment = request.movesToGoForm ? 0 : ClockMs(request.increment, useMillisec);

  // The clocks run alike when both sides face the same control; then a lead over the opponent's
  // clock may be spent.
  bool symmetric = false;
  i64 moves = kAssumedMovesLeft;
  double fraction = 0.5;
  if (request.movesToGoForm) {
    i64 diff = static_cast<i64>(request.movesToGo) - request.opponentMovesToGo;
    symmetric = request.opponentGiven && diff >= -1 && diff <= 1;
    moves = std::max<i64>(request.movesToGo, 1);
    // Close to the time control a larger share of the clock may go into one move.
    fraction = static_cast<double>(std::max<i64>(11 - moves, 5)) * 0.1;
  } else {
    symmetric = request.opponentGiven && request.increment == request.opponentIncrement;
  }

  own = std::max<i64>(own, 1);
  opponent = std::max<i64>(opponent, 1);

  i64 target = own;
  i64 checkAfter = own;
  i64 ceiling = own;
  if (moves > 1) {
    i64 perMove = own / moves + increment;
    target = perMove;
    ceiling = Truncate(static_cast<double>(own) * fraction);
    checkAfter = Truncate(static_cast<double>(perMove) * kCheckAfterFactor);
    if (symmetric) checkAfter = std::max(checkAfter, std::max<i64>(own - opponent, 1));
  }

  ceiling = std::max<i64>(std::min(ceiling, own - kReserveMs), 1);
  target = std::min(target, ceiling);
  checkAfter = std::min(checkAfter, target);
  if (ponderTimeBonus) target += target / 4;
  i64 hardLimit = std::max<i64>(std::min(ceiling, kHardLimitFactor * target), 1);
  // A clock shorter than the assumed move count would leave a target of 0 ms; one millisecond
  // keeps the budgets ordered.
  target = std::max<i64>(std::min(target, hardLimit), 1);
  checkAfter = std::max<i64>(std::min(checkAfter, target), 1);

  return TimeBudget{checkAfter, target, hardLimit};
}

TimeBudget AllocateAdaptiveTime(const ClockRequest& request, bool useMillisec, bool ponderTimeBonus) {
  const i64 usable = ClockMs(request.time, useMillisec) - kReserveMs;
  if (usable < 1) return TimeBudget{};
  const i64 increment = request.movesToGoForm ? 0 : ClockMs(request.increment, useMillisec);
  const i64 moves =
      request.movesToGoForm ? std::clamp<i64>(request.movesToGo, 1, kAdaptiveLongestHorizon) : kAdaptiveMovesLeft;
  // The last move before the control may take it all: the clock is filled again after it.
  const i64 ceiling = moves == 1 ? usable : std::max<i64>(usable / kAdaptiveShareDivisor, 1);
  i64 target = std::min(usable / moves + increment, ceiling);
  if (ponderTimeBonus) target += target / 4;
  const i64 hardLimit = std::max<i64>(std::min(ceiling, kAdaptiveHardFactor * target), 1);
  target = std::max<i64>(std::min(target, hardLimit), 1);
  const i64 checkAfter = std::max<i64>(target / kAdaptiveCheckAfterDivisor, 1);
  return TimeBudget{checkAfter, target, hardLimit};
}

}  // namespace zem
