// The fields of "info" lines in both dialects, as the GUI shows them and the runner records them.
#include <gtest/gtest.h>

#include <string>

#include "match/engine/engine_client.h"
#include "match/engine/search_info.h"

namespace zem::match {
namespace {

// One line and the fields expected from parsing it. A row with hasDepth or hasScore false holds
// filler in the fields that flag guards.
struct InfoCase {
  const char* line;
  bool hasDepth;
  i32 depth;
  // 1 when the line names no multipv, and also for "multipv 0".
  i32 multiPv;
  bool hasScore;
  i32 score;
  // Mate distances fold into score: "mate 3" is MateReportBase - 3 and "mate -2" is
  // -MateReportBase + 2, so a shorter mate is further from zero.
  bool mate;
  // Set for lowerbound and upperbound alike; which of the two it was is not kept.
  bool bound;
  // -1 means the line gave no count, which keeps it apart from a reported 0.
  i64 nodes, nps;
  std::vector<std::string> pv;
};

const InfoCase InfoCases[] = {
    {"info depth 12 seldepth 20 multipv 2 score cp 35 nodes 1000 nps 50000 time 20 pv h2e2 h9g7",
     true,
     12,
     2,
     true,
     35,
     false,
     false,
     1000,
     50000,
     {"h2e2", "h9g7"}},
    {"info depth 5 score 23 pv h2e2", true, 5, 1, true, 23, false, false, -1, -1, {"h2e2"}},  // UCCI
    {"info depth 9 score mate 3 pv a0a9", true, 9, 1, true, MateReportBase - 3, true, false, -1, -1, {"a0a9"}},
    {"info depth 9 score mate -2", true, 9, 1, true, -MateReportBase + 2, true, false, -1, -1, {}},
    {"info depth 7 score cp -40 lowerbound nodes 5", true, 7, 1, true, -40, false, true, 5, -1, {}},
    {"info depth 7 score cp 40 upperbound", true, 7, 1, true, 40, false, true, -1, -1, {}},
    {"info string depth 3 score cp 99", false, 0, 1, false, 0, false, false, -1, -1, {}},
    {"info nodes 77 currmove h2e2", false, 0, 1, false, 0, false, false, 77, -1, {}},
    {"info depth x score cp y multipv 0", false, 0, 1, false, 0, false, false, -1, -1, {}},
    {"info depth", false, 0, 1, false, 0, false, false, -1, -1, {}},
    {"info pv", false, 0, 1, false, 0, false, false, -1, -1, {}},
};

TEST(SearchInfo, ReadsTheFieldsOfEitherDialect) {
  for (const InfoCase& c : InfoCases) {
    const SearchInfo info = ParseSearchInfo(SplitWords(c.line));
    EXPECT_EQ(info.hasDepth, c.hasDepth) << c.line;
    // Without a depth, as in "info depth x", the value left in info.depth is deliberately
    // unchecked.
    if (c.hasDepth) {
      EXPECT_EQ(info.depth, c.depth) << c.line;
    }
    EXPECT_EQ(info.multiPv, c.multiPv) << c.line;
    EXPECT_EQ(info.hasScore, c.hasScore) << c.line;
    if (c.hasScore) {
      EXPECT_EQ(info.score, c.score) << c.line;
      EXPECT_EQ(info.mate, c.mate) << c.line;
    }
    // Checked even without a score, where it must stay false.
    EXPECT_EQ(info.bound, c.bound) << c.line;
    EXPECT_EQ(info.nodes, c.nodes) << c.line;
    EXPECT_EQ(info.nps, c.nps) << c.line;
    EXPECT_EQ(info.pv, c.pv) << c.line;
  }
}

// A mate's moves come back from its score as they were reported, mover's side and count alike:
// "mate 3" is a mate in three moves, not in three plies.
TEST(SearchInfo, AMateScoreGivesBackItsMoves) {
  for (const i32 moves : {1, 2, 3, 7, 40, -1, -2, -3, -40}) {
    const SearchInfo info = ParseSearchInfo(SplitWords("info depth 9 score mate " + std::to_string(moves)));
    ASSERT_TRUE(info.mate) << moves;
    EXPECT_EQ(info.score, MateReportScore(moves)) << moves;
    EXPECT_EQ(MateMovesOfReport(info.score), moves) << moves;
    EXPECT_EQ(info.score > 0, moves > 0) << moves;
  }
  // A shorter mate ranks higher for the mating side.
  EXPECT_GT(MateReportScore(2), MateReportScore(3));
  EXPECT_LT(MateReportScore(-2), MateReportScore(-3));
}

}  // namespace
}  // namespace zem::match
