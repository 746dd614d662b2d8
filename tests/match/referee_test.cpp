// The referee's rulings on repetition cycles: each cycle is played twice from its position, and
// the third occurrence of the position is judged by the rules of play.
#include <gtest/gtest.h>

#include "match/game/referee.h"
#include "tests/match/repetition_cycles.h"

namespace zem::match {
namespace {

using testing::CycleCase;
using testing::CycleMoves;
using testing::Cycles;

class RepetitionCycles : public ::testing::TestWithParam<CycleCase> {};

// Nothing is ruled before the last move of the second cycle, then the case's ruling.
TEST_P(RepetitionCycles, RuledAtTheThirdOccurrence) {
  const CycleCase& c = GetParam();
  Referee referee;
  ASSERT_EQ(referee.Load(c.fen, {}), "");
  const std::vector<std::string> cycle = CycleMoves(c);
  ASSERT_EQ(cycle.size() % 2, 0u);
  std::vector<std::string> moves = cycle;
  moves.insert(moves.end(), cycle.begin(), cycle.end());
  for (std::size_t i = 0; i < moves.size(); ++i) {
    ASSERT_TRUE(referee.Play(moves[i])) << moves[i];
    const Ruling ruling = referee.Judge(RuleLimits{});
    if (i + 1 < moves.size()) {
      ASSERT_EQ(ruling.outcome, Outcome::None) << "after " << moves[i] << ": " << ruling.reason;
    } else {
      EXPECT_EQ(ruling.outcome, c.outcome) << ruling.reason;
      EXPECT_EQ(ruling.reason, c.reason);
      // The rules' rulings say their ending by name first.
      EXPECT_TRUE(ruling.reason.starts_with(EndingName(ruling.ending))) << ruling.reason;
      EXPECT_NE(ruling.ending, Ending::None) << ruling.reason;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RepetitionCycles, ::testing::ValuesIn(Cycles),
                         [](const ::testing::TestParamInfo<CycleCase>& param) {
                           return std::string(param.param.name);
                         });

// The same cycle judged with black to move at the third occurrence: the offender is found
// whichever side made the last move.
TEST(RepetitionCycles, OffenderFoundWithEitherSideToMove) {
  Referee referee;
  ASSERT_EQ(referee.Load("2b6/5k3/R8/9/9/9/9/9/9/3K5 w", {"a7a9"}), "");
  for (const std::string move : {"c9e7", "a9a7", "e7c9", "a7a9", "c9e7", "a9a7", "e7c9"}) {
    ASSERT_EQ(referee.Judge(RuleLimits{}).outcome, Outcome::None) << move;
    ASSERT_TRUE(referee.Play(move)) << move;
  }
  const Ruling ruling = referee.Judge(RuleLimits{});
  EXPECT_EQ(ruling.outcome, Outcome::BlackWins);
  EXPECT_EQ(ruling.reason, "perpetual chase");
}

}  // namespace
}  // namespace zem::match
