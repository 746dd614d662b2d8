/*
 * Runs the same search checks at each pruning level, then checks the parameter table and the
 * reductions directly. The fixture builds an engine at the level under test. A test loads a
 * position, searches it through SearchToDepth or by calling a search function after setting the
 * ply limit, and compares scores, best move and position. Where one engine searches repeatedly and
 * old results could answer for the new search, the hash table is cleared in between.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "search/pruning.h"
#include "tests/search/legal_moves.h"
#include "tests/search/search_fixture.h"

namespace zem {
namespace {

using testing::LoadPosition;
using testing::M;
using testing::SearchToDepth;

// Every guarantee of the classical search holds at every pruning level.
class PruningLevelTest : public ::testing::TestWithParam<i32> {
 protected:
  void SetUp() override { engine = testing::MakeEngine(20, GetParam()); }
  std::unique_ptr<MainSearch> engine;
};

// The level itself is the index, so the names must stand in the order of the level values,
// starting at 0.
std::string LevelName(const ::testing::TestParamInfo<i32>& info) {
  constexpr const char* names[] = {"none", "small", "medium", "large"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Levels, PruningLevelTest,
                         ::testing::Values(PruningNone, PruningSmall, PruningMedium, PruningLarge), LevelName);

TEST_P(PruningLevelTest, MatesInOneTwoAndThreeKeepTheirExactScores) {
  testing::ExpectMates(*engine, testing::MateCases);
  // Searched deeper than needed, the mates stay the same mates.
  const testing::MateCase deeper[] = {
      {"3k5/9/9/2p6/9/9/9/9/R8/5K2R w", 7, 27997, ""},
      {"3k5/9/9/9/9/9/9/9/4C4/4K3R w", 9, 27995, ""},
  };
  // The score is MateValue less the plies to the mate, so 27997 is a mate in three plies and 27995
  // one in five. Extra depth must not swap them for a longer mate.
  testing::ExpectMates(*engine, deeper);
}

TEST_P(PruningLevelTest, StalemateIsScoredAsALoss) {
  LoadPosition(*engine, "3k5/R8/9/9/9/9/9/9/9/4K4 b");
  engine->thread.plyLimit = PlyLimitFor(4);
  // Black is not in check but has no move: the rook covers d8, and on e9 the kings would face each
  // other. Below, the rook reaches that position by a1a8, one ply from the root, hence 27999.
  EXPECT_EQ(SearchPV(engine->thread, 4, -Infinity, Infinity), -MateValue);
  LoadPosition(*engine, "3k5/9/9/9/9/9/9/9/R8/4K4 w");
  EXPECT_EQ(SearchToDepth(*engine, 2).score, 27999);
  // Without this, the deeper search could answer from entries the shallow one stored.
  engine->shared.hashTable.ClearHashTable();
  EXPECT_EQ(SearchToDepth(*engine, 6).score, 27999);
}

TEST_P(PruningLevelTest, PerpetualCheckLosesForTheCheckingSide) {
  for (i32 depth : {3, 6}) {
    LoadPosition(*engine, "4k4/9/9/9/9/9/9/9/9/R2K5 w");
    engine->shared.hashTable.ClearHashTable();
    // The last move repeats the position after a0a9 with Black to move. Red has given check with
    // each of its moves, so the score is a win for Black, and after e9e8 a loss for Red to move.
    for (std::string_view m : {"a0a9", "e9e8", "a9a8", "e8e9", "a8a9"})
      ASSERT_TRUE(engine->thread.position.makeMove(M(m)));
    testing::PrepareSearch(*engine);
    engine->thread.plyLimit = PlyLimitFor(depth);
    EXPECT_EQ(SearchPV(engine->thread, depth, -Infinity, Infinity), PerpetualValue) << depth;
    ASSERT_TRUE(engine->thread.position.makeMove(M("e9e8")));
    // The move changed the root, so the search is prepared again before the next score is read.
    testing::PrepareSearch(*engine);
    EXPECT_EQ(SearchPV(engine->thread, depth, -Infinity, Infinity), -PerpetualValue) << depth;
    // The zero-window search returns the full loss too, not a value cut to its window.
    EXPECT_EQ(SearchZeroWindow(engine->thread, depth, 0, true), -PerpetualValue) << depth;
  }
}

TEST_P(PruningLevelTest, BareKingsAreADraw) {
  LoadPosition(*engine, "4k4/4a4/9/9/9/9/9/9/4A4/3K5 w");
  // Only kings and advisors are left, and advisors cannot leave the palace, so neither side can
  // win.
  EXPECT_EQ(SearchToDepth(*engine, 6).score, 0);
}

TEST_P(PruningLevelTest, ADepthTenSearchLeavesThePositionAsItWas) {
  // A middle game with rooks, cannons and a knight on both sides, cheap enough at level none.
  const char* fen = "3ak1b2/3Ra4/4b4/9/2r2R3/2C1P4/4r1p2/3AB4/4A4/4K4 w";
  LoadPosition(*engine, fen);
  const auto before = std::make_unique<Position>();
  before->copyFrom(engine->thread.position);
  const testing::SearchOutcome outcome = SearchToDepth(*engine, 10);
  EXPECT_EQ(outcome.depth, 10);
  EXPECT_TRUE(testing::SamePosition(engine->thread.position, *before));
  EXPECT_TRUE(engine->thread.position.isValidMove(outcome.best));
  EXPECT_TRUE(engine->thread.position.makeMove(outcome.best));
  engine->thread.position.unmakeMove();
}

TEST_P(PruningLevelTest, AnEvasionIsNeverLeftOut) {
  // In check from a defended knight, the one legal move is the rook taking it, an exchange the
  // coarse piece values call losing and a check reply nothing may prune or leave unextended.
  LoadPosition(*engine, "4k4/9/9/9/9/9/3p5/R2n5/4N4/3AKA3 w");
  // If the rook's capture were skipped, the node would seem to have no reply and score as mated. A
  // score above -MateZone shows that it was searched.
  EXPECT_GT(SearchQuiescence(engine->thread, -Infinity, Infinity), -MateZone);
  const testing::SearchOutcome outcome = SearchToDepth(*engine, 4);
  EXPECT_EQ(moveToText(outcome.best), "a2d2");
  EXPECT_GT(outcome.score, -MateZone);
}

// Plays random legal moves from the start position; false when the side to move has none.
bool PlayRandomMoves(Position& position, std::mt19937& random, i32 count) {
  for (i32 i = 0; i < count; ++i) {
    const std::vector<Move> legal = testing::LegalMoves(position);
    if (legal.empty()) return false;
    // The result needs no check, because LegalMoves has already made and taken back each move it
    // returns.
    position.makeMove(legal[random() % legal.size()]);
  }
  return true;
}

TEST_P(PruningLevelTest, RandomPositionsGetALegalMoveAndLegalLines) {
  // A fixed seed yields the same games on every run. They aim for 10 to 79 moves in steps of
  // three.
  std::mt19937 random(12);
  i32 searched = 0;
  for (i32 game = 0; game < 24; ++game) {
    LoadPosition(*engine, StartFen);
    if (!PlayRandomMoves(engine->thread.position, random, 10 + game * 3)) continue;
    // The moves become the game's past (ply 0), and the evaluation is prepared for this root.
    testing::PrepareSearch(*engine);
    engine->shared.hashTable.ClearHashTable();
    const auto before = std::make_unique<Position>();
    before->copyFrom(engine->thread.position);
    const testing::SearchOutcome outcome = SearchToDepth(*engine, 5);
    const std::string where = fenOf(engine->thread.position);
    ASSERT_TRUE(testing::SamePosition(engine->thread.position, *before)) << where;
    if (outcome.rootMoves == 0) continue;
    ++searched;
    ASSERT_TRUE(engine->thread.position.isValidMove(outcome.best)) << where;
    // The principal variation is a sequence of legal moves from the root.
    i32 played = 0;
    for (; played < engine->thread.pvLength[0]; ++played) {
      const Move move = engine->thread.pvLine[0][played];
      ASSERT_TRUE(engine->thread.position.isValidMove(move)) << where << " pv move " << played;
      ASSERT_TRUE(engine->thread.position.makeMove(move)) << where << " pv move " << played;
    }
    // played counts the moves made, so exactly those are taken back and the root is restored.
    for (; played > 0; --played) engine->thread.position.unmakeMove();
    EXPECT_EQ(engine->thread.pvLine[0][0], outcome.best) << where;
  }
  // Games that end early or have no root move are skipped. This bound keeps the test from passing
  // with hardly any of the 24 searched.
  EXPECT_GT(searched, 20);
}

TEST(PruningTable, LevelNoneSwitchesEveryTechniqueOff) {
  const PruningParams& none = PruningFor(PruningNone);
  EXPECT_EQ(none.lmrMinDepth, 0);
  EXPECT_FALSE(none.lmrHistory);
  EXPECT_EQ(none.reverseFutilityDepth, 0);
  EXPECT_EQ(none.futilityDepth, 0);
  EXPECT_EQ(none.lateMovePruningDepth, 0);
  EXPECT_EQ(none.nullDepthDivisor, 0);
  EXPECT_FALSE(none.counterMoves);
  EXPECT_FALSE(none.historyMalus);
  EXPECT_FALSE(LevelParamsFor(PruningNone).clock.adaptive);
  for (i32 depth = 1; depth < 80; ++depth) {
    for (i32 moveNumber = 1; moveNumber < 80; ++moveNumber) {
      ASSERT_EQ(LateMoveReduction(PruningNone, depth, moveNumber), 0);
    }
  }
}

TEST(PruningTable, ReductionsGrowWithDepthAndMoveNumberAndWithTheLevel) {
  for (i32 level = PruningSmall; level <= PruningLarge; ++level) {
    for (i32 depth = 1; depth < 70; ++depth) {
      for (i32 moveNumber = 1; moveNumber < 70; ++moveNumber) {
        const i32 r = LateMoveReduction(level, depth, moveNumber);
        // At depth 1 or move 1 the lower neighbour is held at 1, so the entry is compared with
        // itself. The smallest level is compared with level none, whose reductions are all 0.
        EXPECT_LE(LateMoveReduction(level, depth - 1 > 0 ? depth - 1 : 1, moveNumber), r);
        EXPECT_LE(LateMoveReduction(level, depth, moveNumber - 1 > 0 ? moveNumber - 1 : 1), r);
        EXPECT_LE(LateMoveReduction(level - 1, depth, moveNumber), r);
      }
    }
  }
  // Out-of-range levels read as the nearest level.
  EXPECT_EQ(LateMoveReduction(-3, 20, 20), 0);
  EXPECT_EQ(LateMoveReduction(9, 20, 20), LateMoveReduction(PruningLarge, 20, 20));
  // Comparing addresses shows that level 7 gets the very entry of the largest level, not one with
  // equal values.
  EXPECT_EQ(&PruningFor(7), &PruningFor(PruningLarge));
}

}  // namespace
}  // namespace zem
