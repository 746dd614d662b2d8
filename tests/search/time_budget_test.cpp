/*
 * Checks how a clock reading turns into a move's time budgets: checkAfter, target and hardLimit,
 * in milliseconds. Small builders make the ClockRequest, tables pair requests with exact budgets,
 * and ExpectBudgets compares them for AllocateTime and AllocateAdaptiveTime. A sweep through
 * AllocateTimeFor then checks the order of the budgets and the 400 ms reserve, and the last tests
 * push the arithmetic to the ends of i64.
 */
#include "search/time_budget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

namespace zem {
namespace {

// useMillisec gives the unit of the request only; expected is in milliseconds either way. A clock
// of 60 with useMillisec false is worked out as 60000 ms.
struct BudgetCase {
  const char* name;
  ClockRequest request;
  bool useMillisec;
  bool ponderTimeBonus;
  TimeBudget expected;
};

// Leaves the other fields at their defaults, which have to mean no moves-to-go form and no
// opponent clock.
ClockRequest Increment(i64 time, i64 increment) {
  ClockRequest r;
  r.time = time;
  r.increment = increment;
  return r;
}

ClockRequest IncrementWithOpponent(i64 time, i64 increment, i64 oppTime, i64 oppIncrement) {
  ClockRequest r = Increment(time, increment);
  r.opponentTime = oppTime;
  r.opponentIncrement = oppIncrement;
  r.opponentGiven = true;
  return r;
}

ClockRequest MovesToGo(i64 time, i32 movesToGo) {
  ClockRequest r;
  // The flag picks the arithmetic, not the count, so a movesToGo of 0 is still a moves-to-go
  // request and is taken as one move.
  r.movesToGoForm = true;
  r.time = time;
  r.movesToGo = movesToGo;
  return r;
}

// An oppMovesToGo of 0 stands for a count that was not given: the lead is then not spent, and
// checkAfter stays at 740 where equal counts of 30 give 1000.
ClockRequest MovesToGoWithOpponent(i64 time, i32 movesToGo, i64 oppTime, i32 oppMovesToGo) {
  ClockRequest r = MovesToGo(time, movesToGo);
  r.opponentTime = oppTime;
  r.opponentMovesToGo = oppMovesToGo;
  r.opponentGiven = true;
  return r;
}

// The target is a twentieth of the clock plus the increment, or the clock over the moves to go:
// 60000 / 20 + 500 = 3500. checkAfter is normally the target over 2.7, here 1296, and the ponder
// bonus adds a quarter to the target alone: 4375. A lead over the opponent lifts checkAfter, at
// most to the target: 1000 ms ahead gives 1000 instead of 740, 10000 ms ahead gives 3500.
const BudgetCase kCases[] = {
    {"increment", Increment(60000, 500), true, false, {1296, 3500, 30000}},
    {"increment with ponder bonus", Increment(60000, 500), true, true, {1296, 4375, 30000}},
    {"seconds", Increment(60, 1), false, false, {1481, 4000, 30000}},
    {"clocks alike, ten seconds ahead",
     IncrementWithOpponent(60000, 500, 50000, 500),
     true,
     false,
     {3500, 3500, 30000}},
    {"increments differ: no lead spent",
     IncrementWithOpponent(60000, 500, 50000, 400),
     true,
     false,
     {1296, 3500, 30000}},
    {"movestogo 30", MovesToGo(60000, 30), true, false, {740, 2000, 20000}},
    {"movestogo 5", MovesToGo(60000, 5), true, false, {4444, 12000, 36000}},
    {"movestogo with opponent one second behind",
     MovesToGoWithOpponent(60000, 30, 59000, 30),
     true,
     false,
     {1000, 2000, 20000}},
    {"movestogo counts differ by more than one",
     MovesToGoWithOpponent(60000, 30, 50000, 28),
     true,
     false,
     {740, 2000, 20000}},
    {"last move before the control", MovesToGo(10000, 1), true, false, {9600, 9600, 9600}},
    {"movestogo 0 counts as one", MovesToGo(10000, 0), true, false, {9600, 9600, 9600}},
    {"time alone", Increment(5000, 0), true, false, {92, 250, 2500}},
    {"less than the reserve", Increment(300, 0), true, false, {1, 1, 1}},
    {"fewer milliseconds than moves assumed", Increment(10, 0), true, false, {1, 1, 1}},
    {"no time at all", Increment(0, 0), true, false, {1, 1, 1}},
    {"negative time", Increment(-5000, -10), true, false, {1, 1, 1}},
    {"two seconds", Increment(2000, 0), true, false, {37, 100, 1000}},
    {"adapter: go time 20000 opptime 18000 oppincrement 200 increment 200",
     IncrementWithOpponent(20000, 200, 18000, 200),
     true,
     false,
     {1200, 1200, 10000}},
    {"adapter: go time 60000 opptime 59000 movestogo 30, no opponent count: no lead spent",
     MovesToGoWithOpponent(60000, 30, 59000, 0),
     true,
     false,
     {740, 2000, 20000}},
};

class TimeAllocationTest : public ::testing::TestWithParam<BudgetCase> {};

// Uses EXPECT rather than ASSERT so that one run shows every budget that is off.
void ExpectBudgets(const BudgetCase& c, const TimeBudget& b) {
  EXPECT_EQ(b.checkAfter, c.expected.checkAfter) << c.name;
  EXPECT_EQ(b.target, c.expected.target) << c.name;
  EXPECT_EQ(b.hardLimit, c.expected.hardLimit) << c.name;
}

TEST_P(TimeAllocationTest, GivesTheExpectedBudgets) {
  const BudgetCase& c = GetParam();
  ExpectBudgets(c, AllocateTime(c.request, c.useMillisec, c.ponderTimeBonus));
}

INSTANTIATE_TEST_SUITE_P(Budgets, TimeAllocationTest, ::testing::ValuesIn(kCases));

// The adaptive budgets: the usable time (less the 400 ms reserve) over the moves to go, or 20
// moves plus the increment; the hard limit five times that, within half the usable time, or all
// of it on the last move before the control.
const BudgetCase kAdaptiveCases[] = {
    {"increment", Increment(60000, 500), true, false, {435, 3480, 17400}},
    {"increment with ponder bonus", Increment(60000, 500), true, true, {543, 4350, 21750}},
    {"seconds", Increment(60, 1), false, false, {497, 3980, 19900}},
    {"opponent's clock changes nothing",
     IncrementWithOpponent(60000, 500, 50000, 500),
     true,
     false,
     {435, 3480, 17400}},
    {"movestogo 30", MovesToGo(60000, 30), true, false, {248, 1986, 9930}},
    {"movestogo 40 of a long control", MovesToGo(600000, 40), true, false, {1873, 14990, 74950}},
    {"movestogo beyond the horizon counts as 50", MovesToGo(600000, 400), true, false, {1499, 11992, 59960}},
    {"movestogo 2: half", MovesToGo(10000, 2), true, false, {600, 4800, 4800}},
    {"last move before the control: all", MovesToGo(10000, 1), true, false, {1200, 9600, 9600}},
    {"movestogo 0 counts as one", MovesToGo(10000, 0), true, false, {1200, 9600, 9600}},
    {"large increment: half the clock", Increment(3000, 5000), true, false, {162, 1300, 1300}},
    {"increment above the clock in seconds", Increment(2, 30), false, false, {100, 800, 800}},
    {"time alone", Increment(5000, 0), true, false, {28, 230, 1150}},
    {"one millisecond above the reserve", Increment(401, 0), true, false, {1, 1, 1}},
    {"less than the reserve", Increment(300, 0), true, false, {1, 1, 1}},
    {"less than the reserve, with an increment", Increment(300, 5000), true, false, {1, 1, 1}},
    {"no time at all", Increment(0, 0), true, false, {1, 1, 1}},
    {"negative time", Increment(-5000, -10), true, false, {1, 1, 1}},
    {"negative movestogo", MovesToGo(10000, -7), true, false, {1200, 9600, 9600}},
};

class AdaptiveTimeAllocationTest : public ::testing::TestWithParam<BudgetCase> {};

// Here checkAfter is an eighth of the target: 3480 / 8 = 435. The ponder bonus therefore moves it
// too, 4350 / 8 = 543, and raises the hard limit to 21750. A smaller hard limit cuts the target: a
// clock of 3000 with an increment of 5000 leaves 2600 usable, and both become 1300.
TEST_P(AdaptiveTimeAllocationTest, GivesTheExpectedBudgets) {
  const BudgetCase& c = GetParam();
  ExpectBudgets(c, AllocateAdaptiveTime(c.request, c.useMillisec, c.ponderTimeBonus));
}

INSTANTIATE_TEST_SUITE_P(Budgets, AdaptiveTimeAllocationTest, ::testing::ValuesIn(kAdaptiveCases));

// The budgets are ordered and the hard limit keeps the reserve for every clock we may meet, in
// both arithmetics; the adaptive one keeps half the usable time back unless the control ends
// with this move.
TEST(TimeAllocation, BudgetsAreOrderedAndKeepTheReserve) {
  // The clocks crowd around the reserve: 399 and 400 leave nothing, 401 leaves 1 ms, and 402 is
  // the first whose usable half is a whole millisecond.
  for (i64 time : {-1000, 0, 1, 399, 400, 401, 402, 1000, 2000, 30000, 60000, 900000, 3600000}) {
    for (i64 increment : {-5, 0, 1, 500, 5000, 100000}) {
      for (bool bonus : {false, true}) {
        for (i32 movesToGo : {-1, 0, 1, 2, 3, 6, 40, 1000}) {
          ClockRequest forms[] = {Increment(time, increment), MovesToGo(time, movesToGo)};
          for (const ClockRequest& r : forms) {
            for (bool adaptive : {false, true}) {
              SCOPED_TRACE("time " + std::to_string(time) + " increment " + std::to_string(increment) + " movestogo " +
                           std::to_string(r.movesToGoForm ? movesToGo : 0) + (adaptive ? " adaptive" : " classical") +
                           (bonus ? " bonus" : ""));
              TimeBudget b = AllocateTimeFor(adaptive, r, true, bonus);
              EXPECT_GE(b.checkAfter, 1);
              EXPECT_LE(b.checkAfter, b.target);
              EXPECT_LE(b.target, b.hardLimit);
              // The floor of 1 matters where the reserve eats the clock: at time 1 the bound would
              // be -399, yet checkAfter must be at least 1.
              EXPECT_LE(b.hardLimit, std::max<i64>(time - 400, 1));
              // Counts of 1, 0 and -1 all mean that the control ends with this move, so the half
              // rule is waived for them: at time 60000 the bound is 59600 with a count of 1 and
              // 29800 with a count of 2.
              if (adaptive && !(r.movesToGoForm && movesToGo <= 1)) {
                EXPECT_LE(b.hardLimit, std::max<i64>((time - 400) / 2, 1));
              }
            }
          }
        }
      }
    }
  }
}

// Seconds multiply into milliseconds without overflow, even for the largest parsed number.
TEST(TimeAllocation, LargestClockInSecondsDoesNotOverflow) {
  // 2147483647 is the largest i32, and times 1000 it needs more than 32 bits, so the product has
  // to be formed in i64.
  TimeBudget b = AllocateTime(Increment(2147483647, 2147483647), false, true);
  EXPECT_GE(b.checkAfter, 1);
  EXPECT_LE(b.target, b.hardLimit);
  EXPECT_LE(b.hardLimit, 2147483647000 - 400);
}

// Values beyond any real clock are clamped before the arithmetic: the budgets are those of the
// largest clock taken, never the result of an overflow.
TEST(TimeAllocation, HugeValuesAreClampedBeforeAnyArithmetic) {
  constexpr i64 Huge = std::numeric_limits<i64>::max();
  constexpr i64 Lowest = std::numeric_limits<i64>::min();
  // An increment of Huge still ends at 500, half of the 1000 ms clock. A clock in seconds is
  // clamped before it is multiplied by 1000, so the expected value drops the part of MaxClockMs
  // below a whole second and then the reserve.
  const BudgetCase cases[] = {
      {"huge increment", Increment(1000, Huge), true, false, {500, 500, 500}},
      {"huge increment in seconds", Increment(1, Huge), false, false, {500, 500, 500}},
      {"lowest values", IncrementWithOpponent(Lowest, Lowest, Lowest, Lowest), true, true, {1, 1, 1}},
      {"huge opponent clock", IncrementWithOpponent(1000, 0, Huge, 0), true, false, {18, 50, 500}},
      {"huge clock and opponent clock",
       IncrementWithOpponent(Huge, 0, Huge, 0),
       true,
       false,
       {20361326440, MaxClockMs / 20, 10 * (MaxClockMs / 20)}},
      {"huge clock in seconds",
       MovesToGoWithOpponent(Huge, 1, Lowest, 1),
       false,
       false,
       {MaxClockMs / 1000 * 1000 - 400, MaxClockMs / 1000 * 1000 - 400, MaxClockMs / 1000 * 1000 - 400}},
  };
  for (const BudgetCase& c : cases) ExpectBudgets(c, AllocateTime(c.request, c.useMillisec, c.ponderTimeBonus));
}

// The adaptive arithmetic clamps alike: the largest clocks give ordered budgets within the clock.
TEST(TimeAllocation, AdaptiveBudgetsOfHugeValuesStayWithinTheClock) {
  constexpr i64 Huge = std::numeric_limits<i64>::max();
  constexpr i64 Lowest = std::numeric_limits<i64>::min();
  for (bool useMillisec : {true, false}) {
    for (const ClockRequest& r :
         {Increment(Huge, Huge), Increment(1000, Huge), Increment(Lowest, Huge), MovesToGo(Huge, 1),
          MovesToGo(Huge, 1 << 30), IncrementWithOpponent(Huge, 0, Huge, 0)}) {
      const TimeBudget b = AllocateAdaptiveTime(r, useMillisec, true);
      EXPECT_GE(b.checkAfter, 1);
      EXPECT_LE(b.checkAfter, b.target);
      EXPECT_LE(b.target, b.hardLimit);
      EXPECT_LE(b.hardLimit, MaxClockMs - 400);
      // Only the clock of 1000 passes this guard. Huge and Lowest must stay out, because r.time *
      // 1000 would overflow in the test itself. For 1000 the bound is 600 ms when read as
      // milliseconds and 999600 ms when read as seconds.
      if (r.time > 0 && r.time < MaxClockMs / 1000) {
        EXPECT_LE(b.hardLimit, std::max<i64>(r.time * (useMillisec ? 1 : 1000) - 400, 1));
      }
    }
  }
}

}  // namespace
}  // namespace zem
