#include <gtest/gtest.h>

#include "search_fixture.h"
#include "tests/search/mate_positions.h"

namespace zem {
namespace {

using testing::LoadPosition;
using testing::M;
using testing::SearchToDepth;

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override { engine = testing::MakeEngine(20); }
  std::unique_ptr<MainSearch> engine;
};

TEST_F(SearchTest, FindsMatesWithScoresCountedFromTheRoot) { testing::ExpectMates(*engine, testing::MateCases); }

TEST_F(SearchTest, TheSideWithoutAMoveHasLost) {
  // Black's king can neither step into the rook's rank nor face the red king: stalemate.
  LoadPosition(*engine, "3k5/R8/9/9/9/9/9/9/9/4K4 b");
  engine->thread.plyLimit = PlyLimitFor(2);
  EXPECT_EQ(SearchPV(engine->thread, 2, -Infinity, Infinity), -MateValue);
  EXPECT_EQ(SearchQuiescence(engine->thread, -Infinity, Infinity), -MateValue) << "the lone king is stuck";
  // And the side that can bring it about scores it as a mate.
  LoadPosition(*engine, "3k5/9/9/9/9/9/9/9/R8/4K4 w");
  EXPECT_EQ(SearchToDepth(*engine, 2).score, 27999);
}

TEST_F(SearchTest, PerpetualCheckLosesForTheCheckingSide) {
  LoadPosition(*engine, "4k4/9/9/9/9/9/9/9/9/R2K5 w");
  // Red checks on every move, black's king steps back and forth.
  for (std::string_view m : {"a0a9", "e9e8", "a9a8", "e8e9", "a8a9"})
    ASSERT_TRUE(engine->thread.position.makeMove(M(m)));
  testing::PrepareSearch(*engine);
  engine->thread.plyLimit = PlyLimitFor(3);
  EXPECT_EQ(SearchPV(engine->thread, 3, -Infinity, Infinity), PerpetualValue) << "black to move, red the offender";
  ASSERT_TRUE(engine->thread.position.makeMove(M("e9e8")));
  testing::PrepareSearch(*engine);
  EXPECT_EQ(SearchPV(engine->thread, 3, -Infinity, Infinity), -PerpetualValue) << "red to move and the offender";
  EXPECT_EQ(SearchZeroWindow(engine->thread, 3, 0, true), -PerpetualValue);
}

TEST_F(SearchTest, BareKingsAreADraw) {
  LoadPosition(*engine, "4k4/4a4/9/9/9/9/9/9/4A4/3K5 w");
  engine->thread.plyLimit = PlyLimitFor(4);
  EXPECT_EQ(SearchPV(engine->thread, 4, -Infinity, Infinity), 0);
  EXPECT_EQ(SearchQuiescence(engine->thread, -Infinity, Infinity), 0);
  EXPECT_EQ(SearchToDepth(*engine, 3).score, 0);
}

TEST_F(SearchTest, DeepSearchesReturnALegalMoveAndLeaveThePositionAsItWas) {
  const char* fens[] = {
      "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w",
      // Central cannon against screen horses after the rooks have come out.
      "r1bakab2/9/1cn3nc1/p1p1p3p/6p2/2P6/P3P1P1P/1CN1C1N2/9/R1BAKAB1R w",
      // An open middle game with rooks, knights and cannons on both sides.
      "2bakab2/9/2n1c1n2/p1p1p1p1p/9/2P3P2/P3P3P/2N1C1N2/4A4/2BAK1B2 b",
  };
  for (const char* fen : fens) {
    LoadPosition(*engine, fen);
    const auto before = std::make_unique<Position>();
    before->copyFrom(engine->thread.position);
    const testing::SearchOutcome outcome = SearchToDepth(*engine, 8);
    EXPECT_EQ(outcome.depth, 8) << fen;
    EXPECT_TRUE(engine->thread.position.isValidMove(outcome.best)) << fen;
    EXPECT_TRUE(engine->thread.position.makeMove(outcome.best)) << fen;
    engine->thread.position.unmakeMove();
    EXPECT_TRUE(testing::SamePosition(engine->thread.position, *before)) << fen;
    EXPECT_GT(engine->thread.mainNodes, 0u);
  }
}

TEST_F(SearchTest, ALongForcingLineStaysWithinTheSearchTables) {
  // Red can check for a long time with rook, knight and cannon, and black can answer each check.
  LoadPosition(*engine, "3k5/4a4/4b4/9/9/9/9/2N1C4/4R4/3K5 w");
  const auto before = std::make_unique<Position>();
  before->copyFrom(engine->thread.position);
  engine->thread.plyLimit = MaxDepth;
  SearchPV(engine->thread, 5, -Infinity, Infinity);
  EXPECT_TRUE(testing::SamePosition(engine->thread.position, *before));
  // Started deep in the ply range: the main search hands over at the table limit, the
  // quiescence search stops at its cap.
  for (u32 ply : {160u, 163u, 190u, 199u}) {
    LoadPosition(*engine, "r1bakab1r/9/1cn3nc1/p1p1p1p1p/9/9/P1P1P1P1P/1CN3NC1/9/R1BAKAB1R w");
    engine->thread.position.searchPly = ply;
    engine->thread.plyLimit = 1000;
    SearchPV(engine->thread, 6, -Infinity, Infinity);
    SearchZeroWindow(engine->thread, 6, 1, true);
    SearchQuiescence(engine->thread, -Infinity, Infinity);
    EXPECT_EQ(engine->thread.position.searchPly, ply);
  }
}

TEST_F(SearchTest, AFullGameHistoryIsSearchedWithoutOverrunningIt) {
  LoadPosition(*engine, "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w");
  // 496 knight moves that come back to the start every four.
  for (i32 i = 0; i < 124; ++i) {
    for (std::string_view m : {"b0c2", "b9c7", "c2b0", "c7b9"}) ASSERT_TRUE(engine->thread.position.makeMove(M(m)));
  }
  ASSERT_EQ(engine->thread.position.historyCount, 497u);
  const testing::SearchOutcome outcome = SearchToDepth(*engine, 4);
  EXPECT_NE(outcome.best, NoMove);
  EXPECT_EQ(engine->thread.position.historyCount, 497u);
}

TEST_F(SearchTest, ANodeLimitStopsTheSearchWithTheBestMoveSoFar) {
  LoadPosition(*engine, "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w");
  engine->shared.limits.mode = ModeNodes;
  engine->shared.limits.nodeLimit = 20000;
  engine->shared.limits.pollMask = 63;
  const auto before = std::make_unique<Position>();
  before->copyFrom(engine->thread.position);
  const testing::SearchOutcome outcome = SearchToDepth(*engine, 30);
  EXPECT_TRUE(engine->thread.stopRequested);
  EXPECT_LT(outcome.depth, 30);
  EXPECT_TRUE(engine->thread.position.isValidMove(outcome.best));
  EXPECT_TRUE(testing::SamePosition(engine->thread.position, *before));
}

TEST_F(SearchTest, ACheckAtTheHorizonIsSearchedAnotherPly) {
  // At depth 1 the double-cannon check still leads to the mate it is.
  LoadPosition(*engine, "3aka3/9/9/9/4C4/9/1C7/9/9/3K5 w");
  engine->shared.hashTable.ClearHashTable();
  engine->thread.plyLimit = PlyLimitFor(1);
  EXPECT_EQ(SearchPV(engine->thread, 1, -Infinity, Infinity), 27999);
}

TEST(PlyLimit, GrowsWithTheIterationUpToTheMaximumDepth) {
  EXPECT_EQ(PlyLimitFor(1), 32);
  EXPECT_EQ(PlyLimitFor(4), 32);
  EXPECT_EQ(PlyLimitFor(5), 64);
  EXPECT_EQ(PlyLimitFor(9), 81);
  EXPECT_EQ(PlyLimitFor(12), 144);
  EXPECT_EQ(PlyLimitFor(13), MaxDepth);
  EXPECT_EQ(PlyLimitFor(MaxDepth), MaxDepth);
}

}  // namespace
}  // namespace zem
