/*
 * Drives the move picker over fixed positions and checks which moves it serves and in what order,
 * then tests its scoring, sorting and history helpers on small hand-made lists. In the fixture
 * tests, Drain sets up a picker and collects moves until NoMove, and AllMoves generates the same
 * position's moves directly as the yardstick. Moves are served without being played, so the
 * position stays put and the yardstick can be taken afterwards. History lives in the engine, so a
 * test writes its entries before draining, and they carry over to later drains in that test.
 */
#include "search/move_picker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <vector>

#include "board/exchange.h"
#include "search_fixture.h"

namespace zem {
namespace {

using testing::M;

// A black knight strayed to g4, where the pawn takes it for free; the cannons can take the
// knights over their screens, which the rooks defend.
constexpr std::string_view StrayKnight = "rnbakab1r/9/1c5c1/p1p1p1p1p/9/6n2/P1P1P1P1P/1C5C1/9/RNBAKABNR w";

class PickerTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so history written by one test cannot reorder
  // the moves of the next.
  void SetUp() override {
    engine = testing::MakeEngine(16);
    engine->thread.position.loadFen(StrayKnight);
  }

  // May be called repeatedly in one test: InitPicker sets up the same picker and list again each
  // time. NoMove ends the loop, so it can never appear among the served moves.
  std::vector<Move> Drain(Move hashMove, Move killer1, Move killer2, Move counter = NoMove,
                          bool exchangeOrder = false) {
    const Move killers[2] = {killer1, killer2};
    InitPicker(picker, list, engine->thread.historyTable, hashMove, killers, counter, exchangeOrder);
    // The evasions are set up on a picker that is already initialised, so this has to follow
    // InitPicker. Out of check the step is skipped and legal keeps its old value.
    if (engine->thread.position.inCheck()) legal = SetUpEvasions(picker, engine->thread.position);
    std::vector<Move> served;
    for (Move m; (m = NextMove(picker, engine->thread.position)) != NoMove;) served.push_back(m);
    return served;
  }

  // These moves are not filtered by makeMove, unlike LegalMoves, so one that exposes the king
  // would be included. The comparison therefore expects the picker, out of check, to serve
  // unfiltered moves too.
  std::vector<Move> AllMoves() {
    MoveEntry all[MaxMoveEntries];
    i32 n = generateCaptures(engine->thread.position, all);
    // The second generator writes behind the captures and returns only its own count, hence the
    // offset and the sum.
    n += generateQuietMoves(engine->thread.position, all + n);
    std::vector<Move> moves;
    for (i32 i = 0; i < n; ++i) moves.push_back(all[i].move);
    return moves;
  }

  std::unique_ptr<MainSearch> engine;
  MovePicker picker{};
  // The picker points into this array instead of holding the moves itself, so the array has to
  // live as long as the picker is used.
  MoveEntry list[MaxMoveEntries]{};
  i32 legal = 0;
};

// The two history entries fix the start of the quiet moves: the expected order is b0c2, g3g4,
// a0a1, e3e4, then c3c4 with 90 before i3i4 with 50.
TEST_F(PickerTest, ServesStoredMoveGoodCapturesKillersThenTheRestOnce) {
  const Position& position = engine->thread.position;
  const Move hash = M("b0c2");
  const Move killer1 = M("a0a1");
  const Move killer2 = M("e3e4");
  engine->thread.historyTable[M("i3i4")] = 50;
  engine->thread.historyTable[M("c3c4")] = 90;
  const std::vector<Move> served = Drain(hash, killer1, killer2);

  std::vector<Move> all = AllMoves();
  // Sorting copies makes this a comparison of contents, in which a missing move and a repeated one
  // both fail. The served list itself keeps its order for the checks below.
  std::vector<Move> sortedServed = served;
  std::sort(all.begin(), all.end());
  std::sort(sortedServed.begin(), sortedServed.end());
  EXPECT_EQ(sortedServed, all) << "every move exactly once";

  ASSERT_EQ(served[0], hash);
  std::size_t i = 1;
  // Starting from the largest u16 lets the first good capture pass whatever its score is.
  u16 previous = std::numeric_limits<u16>::max();
  // Index 0 is the stored move. g3g4 at index 1 passes the threshold and the killer at index 2
  // ends the loop, which leaves i at 2.
  for (; i < served.size() && CaptureOrderScore(position, served[i]) >= GoodCaptureScore; ++i) {
    EXPECT_LE(CaptureOrderScore(position, served[i]), previous);
    previous = CaptureOrderScore(position, served[i]);
  }
  EXPECT_EQ(i, 2u) << "only the pawn taking the knight is good";
  EXPECT_EQ(served[1], M("g3g4"));
  // An ASSERT, because the lines below read up to served[i + 3].
  ASSERT_GE(served.size(), i + 4);
  EXPECT_EQ(served[i], killer1);
  EXPECT_EQ(served[i + 1], killer2);
  EXPECT_EQ(served[i + 2], M("c3c4")) << "then by history";
  EXPECT_EQ(served[i + 3], M("i3i4"));
}

// Ordered by exchange: the pawn takes the knight for free before the killers, and the cannon's
// capture of the rook-defended knight on b9 (a cannon for a knight) comes after every quiet move.
TEST_F(PickerTest, ByExchangeLosingCapturesComeAfterTheQuietMoves) {
  Position& position = engine->thread.position;
  const Move hash = M("b0c2");
  const Move killer1 = M("a0a1");
  const Move killer2 = M("e3e4");
  engine->thread.historyTable[M("c3c4")] = 90;
  const std::vector<Move> served = Drain(hash, killer1, killer2, NoMove, true);

  std::vector<Move> all = AllMoves();
  std::vector<Move> sortedServed = served;
  std::sort(all.begin(), all.end());
  std::sort(sortedServed.begin(), sortedServed.end());
  EXPECT_EQ(sortedServed, all) << "every move exactly once";

  // Five fixed places at the front and a separate last move need at least six entries.
  ASSERT_GE(served.size(), 6u);
  EXPECT_EQ(served[0], hash);
  EXPECT_EQ(served[1], M("g3g4"));
  EXPECT_EQ(served[2], killer1);
  EXPECT_EQ(served[3], killer2);
  EXPECT_EQ(served[4], M("c3c4")) << "then by history";
  EXPECT_EQ(served.back(), M("b2b9"));
  // An empty target square marks a quiet move. The stored move and g3g4 in front and b2b9 at the
  // back are left out of the range, so this also shows that b2b9 is the only losing capture here.
  for (std::size_t i = 2; i + 1 < served.size(); ++i) {
    EXPECT_EQ(position.board[toSquare(served[i])], 0) << moveToText(served[i]) << " among the quiet moves";
  }
  // The cannon wins a knight worth 90 and is then lost to the rook for 95, which gives -5. A
  // negative balance is what puts the capture last.
  EXPECT_EQ(staticExchange(position, M("b2b9")), 90 - 95);
}

// A stored move that is a losing capture, and killers that are, are served once.
TEST_F(PickerTest, ByExchangeNothingIsServedTwice) {
  // The first case passes the losing capture as the stored move, the second passes it as a killer
  // beside a good capture as the stored move. In both, the stage that serves a move early must
  // keep the later stages from repeating it.
  for (const auto& [h, k1, k2] :
       {std::tuple{M("b2b9"), M("a0a1"), M("e3e4")}, std::tuple{M("g3g4"), M("b2b9"), NoMove}}) {
    const std::vector<Move> served = Drain(h, k1, k2, NoMove, true);
    // A set drops duplicates, so equal sizes mean that no move was repeated. The next check
    // compares the count with the generated moves to catch one left out.
    EXPECT_EQ(std::set<Move>(served.begin(), served.end()).size(), served.size());
    EXPECT_EQ(served.size(), AllMoves().size());
  }
}

TEST_F(PickerTest, InvalidStoredMoveAndKillersAreSkippedAndNothingIsServedTwice) {
  const Move notAMove = M("e5e4");  // empty from square
  const Move hash = M("b0c2");
  // The cases cover an invalid move in two slots at once, one move in all three slots, and a
  // capture as a killer next to a killer that repeats the stored move.
  for (const auto& [h, k1, k2] :
       {std::tuple{notAMove, notAMove, M("a0a1")}, std::tuple{hash, hash, hash}, std::tuple{hash, M("b2b9"), hash}}) {
    const std::vector<Move> served = Drain(h, k1, k2);
    EXPECT_EQ(std::set<Move>(served.begin(), served.end()).size(), served.size());
    EXPECT_EQ(std::count(served.begin(), served.end(), notAMove), 0);
    EXPECT_EQ(served.size(), AllMoves().size());
  }
}

TEST_F(PickerTest, CounterMoveComesAfterTheKillersOnceAndOnlyWhenQuietAndValid) {
  const Move killer1 = M("a0a1");
  const Move killer2 = M("e3e4");
  // With 90, c3c4 leads the remaining moves, so whatever stands right behind killer2 shows whether
  // the counter-move was served there. i3i4 has no entry and could not get ahead of c3c4 by
  // history.
  engine->thread.historyTable[M("c3c4")] = 90;
  struct Case {
    Move counter;
    bool served;  // right after the killers
  };
  const Case cases[] = {
      {M("i3i4"), true},  {M("a0a1"), false},  // a killer already
      {M("g3g4"), false},                      // a capture, served with the captures
      {M("b2b9"), false},                      // a capture that is not good: stays in the rest
      {M("e5e4"), false},                      // not a move here
  };
  for (const Case& c : cases) {
    const std::vector<Move> served = Drain(M("b0c2"), killer1, killer2, c.counter);
    EXPECT_EQ(std::set<Move>(served.begin(), served.end()).size(), served.size()) << moveToText(c.counter);
    EXPECT_EQ(served.size(), AllMoves().size()) << moveToText(c.counter);
    const auto k2 = std::find(served.begin(), served.end(), killer2);
    ASSERT_NE(k2, served.end());
    if (c.served) {
      EXPECT_EQ(*(k2 + 1), c.counter);
      EXPECT_EQ(*(k2 + 2), M("c3c4")) << "then by history";
    } else {
      EXPECT_EQ(*(k2 + 1), M("c3c4")) << moveToText(c.counter);
    }
  }
}

TEST_F(PickerTest, StageTellsWhetherTheBestMoveTeachesHistory) {
  Drain(NoMove, NoMove, NoMove);
  const Position& position = engine->thread.position;
  // After a stored move the phase does not say what kind of move it was, so the position decides:
  // g3g4 is refused and b2b9 accepted. In the killer phase g3g4 is accepted as well, since there
  // the phase settles it.
  EXPECT_FALSE(ShouldUpdateHistory(PickerPhase::GoodCaptures, position, M("g3g4")));
  EXPECT_FALSE(ShouldUpdateHistory(PickerPhase::Hash, position, M("g3g4"))) << "a good capture";
  EXPECT_TRUE(ShouldUpdateHistory(PickerPhase::Hash, position, M("b2b9"))) << "an even trade";
  EXPECT_TRUE(ShouldUpdateHistory(PickerPhase::Hash, position, M("b0c2")));
  EXPECT_TRUE(ShouldUpdateHistory(PickerPhase::Killer1, position, M("g3g4")));
  EXPECT_TRUE(ShouldUpdateHistory(PickerPhase::Remaining, position, M("b0c2")));
}

TEST(PickerEvasions, OnlyLegalRepliesAndNoStoredMoveThatIsNotOne) {
  auto engine = testing::MakeEngine(16);
  // The red king on d0 is checked by the rook on d5: the knight takes it or blocks, the rook blocks.
  engine->thread.position.loadFen("4k4/9/9/9/3r5/9/2N6/9/R8/3K5 w");
  ASSERT_TRUE(engine->thread.position.inCheck());
  MovePicker picker{};
  MoveEntry list[MaxMoveEntries]{};
  // a1a2 leaves the check standing and must be dropped, while a1d1 blocks it and must stay. The
  // counter-move c3d1 is a legal block too, so its removal comes from being in check and not from
  // legality.
  const Move killers[2] = {M("a1a2"), M("a1d1")};
  InitPicker(picker, list, engine->thread.historyTable, M("d0e0"), killers, M("c3d1"));
  // The three replies are c3d5, c3d1 and a1d1. The king cannot step to e0, where it would face the
  // other king down the open file.
  EXPECT_EQ(SetUpEvasions(picker, engine->thread.position), 3);
  EXPECT_EQ(picker.counter, NoMove) << "no counter-move stage in check";
  EXPECT_EQ(picker.hashMove, NoMove) << "the king step is not legal";
  EXPECT_EQ(picker.killer1, NoMove);
  EXPECT_EQ(picker.killer2, M("a1d1"));
  std::vector<Move> served;
  for (Move m; (m = NextMove(picker, engine->thread.position)) != NoMove;) served.push_back(m);
  const std::vector<Move> expected = {M("c3d5"), M("a1d1"), M("c3d1")};
  EXPECT_EQ(served, expected) << "the capture, then the killer, then the rest";
}

TEST(ScoreByHistory, ScalesThePassToSixteenBits) {
  struct Case {
    std::vector<i32> history;
    std::vector<u16> scores;
  };
  // The whole list is halved until its largest value fits sixteen bits, which keeps the order
  // apart from rounding. With 300000 that takes three halvings: 37500, 70000 becomes 8750 and 9
  // becomes 1. A largest value of 65535 still fits and is left alone.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{100, 65535, 7}, {100, 65535, 7}},
      {{100, 70000, 50}, {50, 35000, 25}},
      {{70000, 300000, 9}, {8750, 37500, 1}},
      {{std::numeric_limits<i32>::max(), 4}, {65535, 0}},
  };
  std::vector<i32> history(HistorySize, 0);
  for (const Case& c : cases) {
    MoveEntry list[8]{};
    for (std::size_t i = 0; i < c.history.size(); ++i) {
      // Distinct move values give each entry its own history slot, which the next case overwrites
      // before it is read.
      list[i].move = static_cast<Move>(0x3300 + i);
      history[list[i].move] = c.history[i];
    }
    ScoreByHistory(list, 0, static_cast<i32>(c.history.size()), history.data());
    for (std::size_t i = 0; i < c.scores.size(); ++i) EXPECT_EQ(list[i].orderScore, c.scores[i]) << i;
  }
}

TEST(SortMoves, LargestFirstAndEqualScoresKeepTheirOrder) {
  u32 seed = 12345;
  for (i32 n : {0, 1, 2, 3, 5, 13, 14, 41, 119}) {
    MoveEntry list[128]{};
    for (i32 i = 0; i < n; ++i) {
      // The unsigned product wraps by definition, and the fixed seed repeats the same lists on
      // each run. The score comes from the upper bits, and taking it modulo 7 forces many ties in
      // the longer lists.
      seed = seed * 1103515245 + 12345;
      list[i] = {static_cast<Move>(i + 1), static_cast<u16>((seed >> 16) % 7)};
    }
    std::vector<MoveEntry> before(list, list + n);
    SortMoves(list, 0, n);
    for (i32 i = 1; i < n; ++i) EXPECT_GE(list[i - 1].orderScore, list[i].orderScore);
    std::vector<Move> a, b;
    for (i32 i = 0; i < n; ++i) a.push_back(list[i].move), b.push_back(before[i].move);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    // Descending scores alone would not notice a lost or doubled entry, so the moves before and
    // after are compared as well.
    EXPECT_EQ(a, b);
  }
  MoveEntry equal[50]{};
  for (i32 i = 0; i < 50; ++i) equal[i] = {static_cast<Move>(i + 1), 0};
  SortMoves(equal, 0, 50);
  for (i32 i = 0; i < 50; ++i) EXPECT_EQ(equal[i].move, i + 1);
  // Only the range is sorted.
  MoveEntry part[4] = {{1, 1}, {2, 2}, {3, 3}, {4, 9}};
  // The end is exclusive: entries 1 and 2 change places, while entry 3 stays last although its 9
  // is the largest score.
  SortMoves(part, 1, 3);
  EXPECT_EQ(part[0].move, 1);
  EXPECT_EQ(part[1].move, 3);
  EXPECT_EQ(part[2].move, 2);
  EXPECT_EQ(part[3].move, 4);
}

TEST(PickBest, SwapsTheFirstLargestToTheFront) {
  MoveEntry list[4] = {{1, 5}, {2, 9}, {3, 9}, {4, 1}};
  MovePicker picker{};
  picker.list = list;
  picker.index = 0;
  picker.count = 4;
  // Scores 5, 9, 9, 1: the first 9 belongs to move 2, which trades places with move 1. The index
  // stays at 0, so picking does not step past the chosen move.
  EXPECT_EQ(PickBest(picker), 2);
  EXPECT_EQ(list[0].move, 2);
  EXPECT_EQ(list[1].move, 1);
  EXPECT_EQ(picker.index, 0);
}

TEST(UpdateHistoryAndKillers, AddsDepthSquaredSaturatingAndShiftsKillers) {
  std::vector<i32> history(HistorySize, 0);
  Move killers[2] = {0, 0};
  UpdateHistoryAndKillers(history.data(), killers, 0x1234, 5);
  UpdateHistoryAndKillers(history.data(), killers, 0x1234, 3);
  // 5 * 5 + 3 * 3 = 34. The second call repeats the first killer, which must not shift it into the
  // second slot, so that slot is still 0.
  EXPECT_EQ(history[0x1234], 34);
  EXPECT_EQ(killers[0], 0x1234);
  EXPECT_EQ(killers[1], 0);
  UpdateHistoryAndKillers(history.data(), killers, 0x2222, 1);
  EXPECT_EQ(killers[0], 0x2222);
  EXPECT_EQ(killers[1], 0x1234);
  // Adding 100 * 100 to a value 10 below the limit would overflow, so the sum has to stop at the
  // maximum.
  history[0x3333] = std::numeric_limits<i32>::max() - 10;
  UpdateHistoryAndKillers(history.data(), killers, 0x3333, 100);
  EXPECT_EQ(history[0x3333], std::numeric_limits<i32>::max());
}

TEST(PenalizeHistory, TakesDepthSquaredFromTheMovesTriedBeforeTheBestNeverBelowZero) {
  std::vector<i32> history(HistorySize, 0);
  history[0x1111] = 100;
  history[0x2222] = 10;
  history[0x3333] = 50;
  const Move tried[] = {0x1111, 0x2222, 0x3333};
  // Depth 4 takes off 16: 100 becomes 84, and 10 stops at 0 instead of going to -6.
  PenalizeHistory(history.data(), tried, 3, 0x3333, 4);
  EXPECT_EQ(history[0x1111], 84);
  EXPECT_EQ(history[0x2222], 0);
  EXPECT_EQ(history[0x3333], 50);  // the move that refuted the node keeps what it has
}

TEST(IsGoodCapture, UndefendedOrWorthMoreThanTheMover) {
  auto engine = testing::MakeEngine(16);
  engine->thread.position.loadFen(StrayKnight);
  const Position& position = engine->thread.position;
  EXPECT_TRUE(IsGoodCapture(position, M("g3g4")));
  // The knight on b9 is defended and worth no more than the cannon, so neither condition holds.
  EXPECT_FALSE(IsGoodCapture(position, M("b2b9")));
  EXPECT_FALSE(IsGoodCapture(position, M("b0c2"))) << "not a capture";
}

}  // namespace
}  // namespace zem
