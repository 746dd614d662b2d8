#include "search/histories.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "search_fixture.h"

namespace zem {
namespace {

using testing::M;

// The bounded update: a table of entries, bonuses and what the entry becomes.
TEST(HistoryUpdateTest, MovesTowardTheBoundAndNeverPastIt) {
  struct Case {
    i16 start;
    i32 bonus;
    i16 expected;
  };
  const Case cases[] = {
      {0, 800, 800},                       // from zero the whole bonus
      {0, -800, -800},                     // a malus likewise
      {8192, 800, 8592},                   // half way up, half of it: 8192 + 800 - 400
      {-8192, 800, -6992},                 // far from the top a bonus counts more: -8192 + 800 + 400
      {-8192, -800, -8592},                // half way down, half of a malus
      {HistoryLimit, 1600, HistoryLimit},  // at the bound it stays
      {-HistoryLimit, -1600, -HistoryLimit},
      {HistoryLimit, -1600, HistoryLimit - 3200},  // a malus at the top takes twice
      {0, 40000, HistoryLimit},                    // a bonus beyond the limit counts as the limit
  };
  for (const Case& c : cases) {
    i16 entry = c.start;
    AddHistoryBonus(entry, c.bonus);
    EXPECT_EQ(entry, c.expected) << "start " << c.start << " bonus " << c.bonus;
  }
}

TEST(HistoryUpdateTest, RepeatedBonusesConvergeWithinTheLimit) {
  for (const i32 bonus : {1, 80, 1600, HistoryLimit, -1, -1600, -HistoryLimit}) {
    i16 entry = 0;
    for (i32 i = 0; i < 5000; ++i) {
      AddHistoryBonus(entry, bonus);
      ASSERT_LE(entry, HistoryLimit);
      ASSERT_GE(entry, -HistoryLimit);
    }
    // Far from zero in the bonus's direction.
    if (bonus > 1) {
      EXPECT_GT(entry, HistoryLimit / 2);
    }
    if (bonus < -1) {
      EXPECT_LT(entry, -HistoryLimit / 2);
    }
  }
}

TEST(HistoryUpdateTest, BonusGrowsWithDepthUpToItsCap) {
  struct Case {
    i32 depth;
    i32 bonus;
  };
  const Case cases[] = {{0, 0}, {1, 80}, {2, 240}, {5, 720}, {10, 1520}, {11, 1600}, {60, 1600}};
  for (const Case& c : cases) EXPECT_EQ(HistoryBonus(c.depth), c.bonus) << "depth " << c.depth;
}

TEST(PlayingSquareTest, NumbersTheNinetySquaresOnce) {
  std::vector<bool> seen(PlayingSquares, false);
  for (i32 r = FirstRank; r <= LastRank; ++r) {
    for (i32 f = FirstFile; f <= LastFile; ++f) {
      const i32 index = PlayingSquareIndex[squareAt(r, f)];
      ASSERT_LT(index, PlayingSquares);
      EXPECT_FALSE(seen[index]);
      seen[index] = true;
    }
  }
}

class HistoriesAtBestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tables = std::make_unique<SearchHistories>();
    // After h2e2 h9g7 (red's central cannon, black's knight): red to move.
    position.loadFen(StartFen);
    position.startHistory();
    ASSERT_TRUE(position.makeMove(M("h2e2")));
    ASSERT_TRUE(position.makeMove(M("h9g7")));
    context = MakeHistoryContext(*tables, position);
  }

  i16 Quiet(Move move) const { return tables->quiet[position.side()][move]; }
  i16 After(i32 pliesBack, Move move) const {
    const HistoryEntry& e = position.history[position.historyCount - pliesBack];
    return tables
        ->continuation[pieceKindOf[e.moved]][PlayingSquareIndex[toSquare(e.move)]][ContinuationIndex(position, move)];
  }

  std::unique_ptr<SearchHistories> tables;
  Position position;
  HistoryContext context;
};

// A quiet best move earns the depth's bonus in its own history and after each of the two moves
// before it; each other quiet move tried loses as much, and captures tried lose in their history.
TEST_F(HistoriesAtBestTest, QuietBestEarnsTriedMovesLose) {
  const Move best = M("b0c2");
  const Move quiets[] = {M("h0g2"), M("i0i1"), best};
  const Move captures[] = {M("e2e6")};
  const i32 bonus = HistoryBonus(4);
  UpdateHistoriesAtBest(context, position, best, 4, quiets, 3, captures, 1, true, true);
  EXPECT_EQ(Quiet(best), bonus);
  EXPECT_EQ(After(1, best), bonus);
  EXPECT_EQ(After(2, best), bonus);
  for (const Move tried : {M("h0g2"), M("i0i1")}) {
    EXPECT_EQ(Quiet(tried), -bonus);
    EXPECT_EQ(After(1, tried), -bonus);
    EXPECT_EQ(After(2, tried), -bonus);
  }
  EXPECT_EQ(CaptureEntry(*tables, position, M("e2e6")), -bonus);
  EXPECT_EQ(QuietScore(context, position, best), 3 * bonus);
  EXPECT_EQ(ContinuationScore(context, position, best), 2 * bonus);
  // The other side's row is untouched.
  EXPECT_EQ(tables->quiet[opponentOf(position.side())][best], 0);
}

// A capture as best move earns in the capture history by mover, square and captured piece; the
// quiet histories do not learn from it.
TEST_F(HistoriesAtBestTest, CaptureBestEarnsInTheCaptureHistoryOnly) {
  const Move best = M("e2e6");   // the cannon takes the central pawn
  const Move other = M("b2b9");  // the other cannon takes the knight over its screen
  const Move quiets[] = {M("h0g2")};
  const Move captures[] = {other, best};
  UpdateHistoriesAtBest(context, position, best, 3, quiets, 1, captures, 2, true, true);
  EXPECT_EQ(CaptureEntry(*tables, position, best), HistoryBonus(3));
  EXPECT_EQ(CaptureEntry(*tables, position, other), -HistoryBonus(3));
  EXPECT_EQ(Quiet(M("h0g2")), 0);
  EXPECT_EQ(After(1, M("h0g2")), 0);
}

// With a history switched off its table stays as it was.
TEST_F(HistoriesAtBestTest, SwitchedOffHistoriesDoNotLearn) {
  const Move quiets[] = {M("h0g2"), M("b0c2")};
  const Move captures[] = {M("e2e6")};
  UpdateHistoriesAtBest(context, position, M("b0c2"), 5, quiets, 2, captures, 1, false, false);
  EXPECT_EQ(Quiet(M("b0c2")), 0);
  EXPECT_EQ(Quiet(M("h0g2")), 0);
  EXPECT_EQ(CaptureEntry(*tables, position, M("e2e6")), 0);
}

// After a null move there is no previous move to continue from.
TEST(HistoryContextTest, NoContinuationRowAfterANullMove) {
  auto tables = std::make_unique<SearchHistories>();
  Position position;
  position.loadFen(StartFen);
  position.startHistory();
  ASSERT_TRUE(position.makeMove(M("h2e2")));
  ASSERT_TRUE(position.makeNullMove());
  const HistoryContext context = MakeHistoryContext(*tables, position);
  EXPECT_EQ(context.continuation[0], nullptr);
  EXPECT_NE(context.continuation[1], nullptr);
  Position fresh;
  fresh.loadFen(StartFen);
  fresh.startHistory();
  const HistoryContext first = MakeHistoryContext(*tables, fresh);
  EXPECT_EQ(first.continuation[0], nullptr);
  EXPECT_EQ(first.continuation[1], nullptr);
}

}  // namespace
}  // namespace zem
