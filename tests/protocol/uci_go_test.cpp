#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "protocol/uci_command.h"
#include "protocol/uci_session.h"

namespace zem {
namespace {

constexpr u32 IdlePollMask = 4095;

struct PlanCase {
  const char* line;
  Side side;
  i32 overhead;
  bool ponderTimeBonus;
  i32 mode;
  i32 depthLimit;
  u64 nodeLimit;                      // checked for ModeNodes only
  u64 checkAfter, target, hardLimit;  // checked for ModeClock only
  bool infinite;
  bool ponder;
  i32 mateMoves;
};

// The clock cases are UCCI's clock cases with the side's clock given 20 ms more for the overhead.
const PlanCase PlanCases[] = {
    {"go depth 8", Red, 20, false, ModeDepth, 8, 0, 0, 0, 0, false, false, 0},
    {"go depth 0", Red, 20, false, ModeDepth, 1, 0, 0, 0, 0, false, false, 0},
    {"go depth 500", Red, 20, false, ModeDepth, MaxDepth, 0, 0, 0, 0, false, false, 0},
    {"go", Red, 20, false, ModeDepth, MaxDepth, 0, 0, 0, 0, false, false, 0},
    {"go infinite", Red, 20, false, ModeDepth, MaxDepth, 0, 0, 0, 0, true, false, 0},
    {"go infinite wtime 1000 btime 1000", Red, 20, false, ModeDepth, MaxDepth, 0, 0, 0, 0, true, false, 0},
    {"go infinite depth 6", Red, 20, false, ModeDepth, 6, 0, 0, 0, 0, true, false, 0},
    {"go nodes 5000", Red, 20, false, ModeNodes, MaxDepth, 5000, 0, 0, 0, false, false, 0},
    {"go nodes 0", Red, 20, false, ModeNodes, MaxDepth, 1, 0, 0, 0, false, false, 0},
    // Every limit given applies: the first one reached ends the search.
    {"go nodes 100 movetime 50 depth 4", Red, 20, false, ModeNodes | ModeClock, 4, 100, 30, 30, 30, false, false, 0},
    {"go wtime 1000 btime 1000 nodes 5000000", Red, 20, false, ModeNodes | ModeClock, MaxDepth, 5000000, 18, 49, 490,
     false, false, 0},
    {"go movetime 500 wtime 60020 winc 500", Red, 20, false, ModeClock, MaxDepth, 0, 480, 480, 480, false, false, 0},
    {"go movetime 5000 wtime 60020 winc 500", Red, 20, false, ModeClock, MaxDepth, 0, 1296, 3500, 4980, false, false,
     0},
    {"go infinite nodes 5000 wtime 1000", Red, 20, false, ModeNodes, MaxDepth, 5000, 0, 0, 0, true, false, 0},
    {"go mate 1", Red, 20, false, ModeDepth, 3, 0, 0, 0, 0, false, false, 1},
    {"go mate 3", Black, 20, false, ModeDepth, 7, 0, 0, 0, 0, false, false, 3},
    {"go mate 3 depth 20", Red, 20, false, ModeDepth, 20, 0, 0, 0, 0, false, false, 3},
    {"go mate 2 infinite", Red, 20, false, ModeDepth, MaxDepth, 0, 0, 0, 0, true, false, 2},
    {"go movetime 1000", Red, 20, false, ModeClock, MaxDepth, 0, 980, 980, 980, false, false, 0},
    {"go movetime 1000", Red, 0, false, ModeClock, MaxDepth, 0, 1000, 1000, 1000, false, false, 0},
    // The overhead comes off a move time, down to a millisecond.
    {"go movetime 1000", Red, 900, false, ModeClock, MaxDepth, 0, 100, 100, 100, false, false, 0},
    {"go movetime 1000", Black, 999, false, ModeClock, MaxDepth, 0, 1, 1, 1, false, false, 0},
    {"go movetime 1000", Red, 5000, false, ModeClock, MaxDepth, 0, 1, 1, 1, false, false, 0},
    {"go movetime 10", Red, 20, false, ModeClock, MaxDepth, 0, 1, 1, 1, false, false, 0},
    {"go ponder movetime 500", Black, 100, false, ModeClock, MaxDepth, 0, 400, 400, 400, false, true, 0},
    // Red's clock with an increment and no opponent clock: "go time 60000 increment 500".
    {"go wtime 60020 winc 500", Red, 20, false, ModeClock, MaxDepth, 0, 1296, 3500, 30000, false, false, 0},
    {"go wtime 60020 winc 500", Red, 20, true, ModeClock, MaxDepth, 0, 1296, 4375, 30000, false, false, 0},
    {"go ponder wtime 60020 winc 500", Red, 20, true, ModeClock, MaxDepth, 0, 1296, 4375, 30000, false, true, 0},
    // Black's clock is btime: the same budgets for black, whatever red's clock says.
    {"go wtime 1 btime 60020 winc 0 binc 500", Black, 20, false, ModeClock, MaxDepth, 0, 1296, 3500, 30000, false,
     false, 0},
    // Clocks alike and 10 s ahead: "go time 60000 increment 500 opptime 50000 oppincrement 500".
    {"go wtime 60020 btime 50000 winc 500 binc 500", Red, 20, false, ModeClock, MaxDepth, 0, 3500, 3500, 30000, false,
     false, 0},
    {"go wtime 60020 movestogo 30", Red, 20, false, ModeClock, MaxDepth, 0, 740, 2000, 20000, false, false, 0},
    {"go btime 60020 movestogo 5", Black, 20, false, ModeClock, MaxDepth, 0, 4444, 12000, 36000, false, false, 0},
    {"go wtime 10020 btime 99999 movestogo 1", Red, 20, false, ModeClock, MaxDepth, 0, 9600, 9600, 9600, false, false,
     0},
    {"go wtime 5020", Red, 20, false, ModeClock, MaxDepth, 0, 92, 250, 2500, false, false, 0},
    {"go wtime 320 winc 0", Red, 20, false, ModeClock, MaxDepth, 0, 1, 1, 1, false, false, 0},
    // The clocks of the end-to-end timing cases.
    {"go wtime 700 btime 100000", Red, 20, false, ModeClock, MaxDepth, 0, 12, 34, 280, false, false, 0},
    {"go wtime 100000 btime 700", Red, 20, false, ModeClock, MaxDepth, 0, 4999, 4999, 49990, false, false, 0},
    {"go wtime 2000 btime 2000 winc 100 binc 100", Red, 20, false, ModeClock, MaxDepth, 0, 73, 199, 990, false, false,
     0},
    {"go wtime 3000 btime 3000 movestogo 2", Black, 20, false, ModeClock, MaxDepth, 0, 551, 1490, 2580, false, false,
     0},
    // The overhead comes off the clock: 5000 of 5020 leave 20 ms, below the reserve.
    {"go wtime 5020", Red, 5000, false, ModeClock, MaxDepth, 0, 1, 1, 1, false, false, 0},
    // A negative clock counts as zero: move at once.
    {"go wtime 1000 btime -10", Black, 20, false, ModeClock, MaxDepth, 0, 1, 1, 1, false, false, 0},
    {"go wtime 1020 btime -10", Red, 20, false, ModeClock, MaxDepth, 0, 50, 50, 500, false, false, 0},
    {"go movetime -5", Red, 20, false, ModeClock, MaxDepth, 0, 1, 1, 1, false, false, 0},
    // The other side's clock alone is no infinite search: the missing own clock counts as zero.
    {"go btime 60000 binc 500", Red, 20, false, ModeClock, MaxDepth, 0, 1, 1, 1, false, false, 0},
    {"go winc 500", Red, 20, false, ModeClock, MaxDepth, 0, 1, 1, 1, false, false, 0},
    // Huge values are clamped before any arithmetic: no overflow, the usual ceiling.
    {"go wtime 1000 btime 1000 winc 9223372036854775807", Red, 20, false, ModeClock, MaxDepth, 0, 490, 490, 490, false,
     false, 0},
    {"go wtime 9223372036854775807 btime 9223372036854775807 winc 9223372036854775807 binc 9223372036854775807", Red,
     20, true, ModeClock, MaxDepth, 0, 427587855245, 549755813878, 549755813878, false, false, 0},
    {"go movetime 9223372036854775807", Red, 5000, false, ModeClock, MaxDepth, 0, 1099511622776, 1099511622776,
     1099511622776, false, false, 0},
};

TEST(UciGoPlan, EachGoLineGivesItsLimits) {
  for (const PlanCase& c : PlanCases) {
    UciCommand command;
    ParseUciCommandLine(MxStringW::FromAscii(c.line), command);
    ASSERT_EQ(command.code, UciCode::Go) << c.line;
    const UciGoPlan plan = PlanUciGo(command.go, c.side, c.overhead, c.ponderTimeBonus, false, IdlePollMask);
    const SearchLimits& limits = plan.limits;
    SCOPED_TRACE(std::string(c.line) + " overhead " + std::to_string(c.overhead));
    EXPECT_EQ(limits.mode, c.mode);
    EXPECT_EQ(limits.depthLimit, c.depthLimit);
    if ((c.mode & ModeNodes) != 0) {
      EXPECT_EQ(limits.nodeLimit, c.nodeLimit);
    }
    if ((c.mode & ModeClock) != 0) {
      EXPECT_EQ(limits.timeCheckAfter, c.checkAfter);
      EXPECT_EQ(limits.timeTarget, c.target);
      EXPECT_EQ(limits.timeHardLimit, c.hardLimit);
    }
    // A node limit is checked more often than the idle poll interval.
    EXPECT_EQ(limits.pollMask, (c.mode & ModeNodes) != 0 ? 255u : IdlePollMask);
    EXPECT_EQ(plan.infinite, c.infinite);
    EXPECT_EQ(plan.ponder, c.ponder);
    EXPECT_EQ(plan.mateMoves, c.mateMoves);
  }
}

// The levels with an adaptive clock: the clock words of a control with moves to go go through
// the adaptive arithmetic and the search weighs the target; an increment game keeps the
// classical arithmetic, and a move time stays a fixed time, used in full.
TEST(UciGoPlan, TheAdaptiveClockTakesTheClockWordsOnly) {
  struct AdaptiveCase {
    const char* line;
    Side side;
    i32 overhead;
    bool adaptive;
    u64 checkAfter, target, hardLimit;
  };
  const AdaptiveCase cases[] = {
      {"go wtime 60020 winc 500", Red, 20, false, 1296, 3500, 30000},
      {"go wtime 1 btime 60020 winc 0 binc 500", Black, 20, false, 1296, 3500, 30000},
      {"go wtime 60020 btime 50000 winc 500 binc 500", Red, 20, false, 3500, 3500, 30000},
      {"go wtime 60020 movestogo 30", Red, 20, true, 248, 1986, 9930},
      {"go btime 10020 movestogo 1", Black, 20, true, 1200, 9600, 9600},
      {"go wtime 320 winc 0", Red, 20, false, 1, 1, 1},
      {"go wtime 320 movestogo 3", Red, 20, true, 1, 1, 1},
      {"go wtime 5020 movestogo 10", Red, 5000, true, 1, 1, 1},
      {"go wtime 1020 btime -10 movestogo 20", Red, 20, true, 3, 30, 150},
      {"go wtime 1000 btime -10 movestogo 5", Black, 20, true, 1, 1, 1},
      {"go btime 60000 binc 500", Red, 20, false, 1, 1, 1},
      {"go wtime 3020 winc 5000", Red, 20, false, 1500, 1500, 1500},
      {"go wtime 3020 btime 3000 movestogo 2", Red, 20, true, 162, 1300, 1300},
      {"go movetime 1000", Red, 20, false, 980, 980, 980},
      {"go movetime 5000 wtime 60020 winc 500", Red, 20, false, 1296, 3500, 4980},
      {"go movetime 5000 wtime 60020 movestogo 30", Red, 20, false, 740, 2000, 4980},
  };
  for (const AdaptiveCase& c : cases) {
    UciCommand command;
    ParseUciCommandLine(MxStringW::FromAscii(c.line), command);
    ASSERT_EQ(command.code, UciCode::Go) << c.line;
    const SearchLimits limits = PlanUciGo(command.go, c.side, c.overhead, false, true, IdlePollMask).limits;
    SCOPED_TRACE(c.line);
    EXPECT_EQ(limits.mode, ModeClock);
    EXPECT_EQ(limits.adaptiveClock, c.adaptive);
    EXPECT_EQ(limits.timeCheckAfter, c.checkAfter);
    EXPECT_EQ(limits.timeTarget, c.target);
    EXPECT_EQ(limits.timeHardLimit, c.hardLimit);
  }
}

// Whatever the clock words, the hard limit leaves the move overhead and the reserve on the side's
// clock, in both arithmetics, and the budgets stay ordered.
TEST(UciGoPlan, TheHardLimitStaysWithinTheClock) {
  for (i64 time : {-50, 0, 1, 400, 420, 421, 1000, 3000, 60000, 3600000}) {
    for (i64 increment : {-1, 0, 100, 600, 10000}) {
      for (i64 movesToGo : {0, 1, 2, 40}) {
        for (i32 overhead : {0, 20, 1000}) {
          for (bool adaptive : {false, true}) {
            std::string line =
                "go wtime " + std::to_string(time) + " btime 60000 winc " + std::to_string(increment) + " binc 600";
            if (movesToGo > 0) line += " movestogo " + std::to_string(movesToGo);
            UciCommand command;
            ParseUciCommandLine(MxStringW::FromAscii(line.c_str()), command);
            ASSERT_EQ(command.code, UciCode::Go) << line;
            const SearchLimits limits = PlanUciGo(command.go, Red, overhead, true, adaptive, IdlePollMask).limits;
            SCOPED_TRACE(line + " overhead " + std::to_string(overhead) + (adaptive ? " adaptive" : ""));
            EXPECT_EQ(limits.adaptiveClock, adaptive && movesToGo > 0);
            EXPECT_GE(limits.timeCheckAfter, 1u);
            EXPECT_LE(limits.timeCheckAfter, limits.timeTarget);
            EXPECT_LE(limits.timeTarget, limits.timeHardLimit);
            EXPECT_LE(static_cast<i64>(limits.timeHardLimit), std::max<i64>(time - overhead - 400, 1));
          }
        }
      }
    }
  }
}

// Clock words without the side to move's own time are reported, so the controller learns why the
// engine moved at once.
TEST(UciGoPlan, AMissingOwnClockIsNoted) {
  struct MissingCase {
    const char* line;
    Side side;
    bool missing;
  };
  const MissingCase cases[] = {
      {"go btime 60000 binc 500", Red, true},
      {"go btime 60000 binc 500", Black, false},
      {"go winc 500", Red, true},
      {"go wtime 1000", Black, true},
      {"go wtime 1000 btime -10", Black, false},
      {"go infinite btime 1000", Red, false},
      {"go depth 5", Red, false},
      {"go movetime 100", Black, false},
  };
  for (const MissingCase& c : cases) {
    UciCommand command;
    ParseUciCommandLine(MxStringW::FromAscii(c.line), command);
    EXPECT_EQ(PlanUciGo(command.go, c.side, 20, false, false, IdlePollMask).ownClockMissing, c.missing)
        << c.line << (c.side == Red ? " red" : " black");
  }
}

}  // namespace
}  // namespace zem
