// The search's view of repeated positions at the levels that follow the rules of play: each
// cycle of the referee's table, played twice, gets the referee's ruling from the search at every
// repeated position, and as the score its nodes return.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "match/game/referee.h"
#include "search/node_prologue.h"
#include "search/pruning.h"
#include "tests/match/repetition_cycles.h"
#include "tests/search/search_fixture.h"

namespace zem {
namespace {

using match::Outcome;
using match::testing::CycleCase;
using match::testing::CycleMoves;

// The outcome a verdict gives the game, for the position's side to move.
Outcome OutcomeOf(rules::RepetitionVerdict verdict, Side toMove) {
  if (verdict.loser == rules::RepetitionLoser::Nobody) return Outcome::Draw;
  const Side loser = verdict.loser == rules::RepetitionLoser::SideToMove ? toMove : opponentOf(toMove);
  return loser == Red ? Outcome::BlackWins : Outcome::RedWins;
}

const char* ReasonOf(rules::RepetitionVerdict verdict) {
  if (verdict.loser == rules::RepetitionLoser::Nobody) return "repetition";
  return verdict.perpetualCheck ? "perpetual check" : "perpetual chase";
}

// The score a search node gives the position, with the rules of play.
i32 ExpectedScore(Outcome outcome, Side toMove, i32 ply) {
  if (outcome == Outcome::Draw) return DrawScoreAt(ply);
  const bool toMoveLoses = (outcome == Outcome::BlackWins) == (toMove == Red);
  return toMoveLoses ? ply - PerpetualValue : PerpetualValue - ply;
}

class SearchRepetitionView : public ::testing::TestWithParam<CycleCase> {};

TEST_P(SearchRepetitionView, SameRulingAsTheReferee) {
  const CycleCase& c = GetParam();
  const std::vector<std::string> cycle = CycleMoves(c);
  std::vector<std::string> moves = cycle;
  moves.insert(moves.end(), cycle.begin(), cycle.end());
  auto position = std::make_unique<Position>();
  position->loadFen(c.fen);
  match::Referee referee;
  ASSERT_EQ(referee.Load(c.fen, {}), "");
  for (std::size_t i = 0; i < moves.size(); ++i) {
    ASSERT_TRUE(position->makeMove(textToMove(moves[i]))) << moves[i];
    ASSERT_TRUE(referee.Play(moves[i]));
    const u32 since = position->repetitionStart();
    const i32 ply = static_cast<i32>(i + 1);
    if (i + 1 < cycle.size()) {
      EXPECT_EQ(since, 0u) << "after " << moves[i];
      EXPECT_EQ(RepetitionScore(*position, ply, true), NoScore) << "after " << moves[i];
      continue;
    }
    // From the end of the first cycle on, every position repeats one of a cycle of the same moves.
    ASSERT_NE(since, 0u) << "after " << moves[i];
    const rules::RepetitionVerdict verdict = rules::JudgeRepetition(*position, since);
    EXPECT_EQ(OutcomeOf(verdict, position->side()), c.outcome) << "after " << moves[i];
    EXPECT_STREQ(ReasonOf(verdict), c.reason) << "after " << moves[i];
    EXPECT_EQ(RepetitionScore(*position, ply, true), ExpectedScore(c.outcome, position->side(), ply))
        << "after " << moves[i];
  }
  // The referee's own ruling at the third occurrence is the one the search gave.
  const match::Ruling ruling = referee.Judge(match::RuleLimits{});
  EXPECT_EQ(ruling.outcome, c.outcome);
  EXPECT_EQ(ruling.reason, c.reason);
}

INSTANTIATE_TEST_SUITE_P(Table, SearchRepetitionView, ::testing::ValuesIn(match::testing::Cycles),
                         [](const ::testing::TestParamInfo<CycleCase>& param) {
                           return std::string(param.param.name);
                         });

// A rook that chases an elephant offends by the rules of play, which the classical test (whose
// chases are of rooks, knights, cannons and crossed pawns only) calls a draw: the side chased
// finds the repetition and scores it as won, except at level none.
TEST(SearchRepetitionRules, ChasedSideRepeatsIntoTheChasersLoss) {
  for (const i32 level : {PruningNone, PruningSmall, PruningLarge}) {
    auto engine = testing::MakeEngine(20, level);
    testing::LoadPosition(*engine, "2b6/5k3/R8/9/9/9/9/9/9/3K5 w");
    for (const char* m : {"a7a9", "c9e7", "a9a7"}) ASSERT_TRUE(engine->thread.position.makeMove(testing::M(m)));
    const testing::SearchOutcome outcome = testing::SearchToDepth(*engine, 3);
    if (LevelParamsFor(level).repetitions.rulesOfPlay) {
      EXPECT_EQ(moveToText(outcome.best), "e7c9") << level;
      EXPECT_EQ(outcome.score, PerpetualValue - 1) << level;
    } else {
      EXPECT_LT(outcome.score, MateZone) << level;
    }
  }
}

}  // namespace
}  // namespace zem
