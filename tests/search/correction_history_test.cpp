#include "search/correction_history.h"

#include <gtest/gtest.h>

#include <memory>

#include "search/engine_options.h"
#include "search_fixture.h"

namespace zem {
namespace {

using testing::M;

// The running average: a table of entries, errors and depths and what the entry becomes.
TEST(CorrectionHistoryTest, LearnsARunningAverageOfTheError) {
  struct Case {
    i16 start;
    i32 error;
    i32 depth;
    i16 expected;
  };
  const Case cases[] = {
      {0, 10, 1, 10 * CorrectionGrain * 2 / 256},                       // weight depth + 1 of 256
      {0, 10, 15, 10 * CorrectionGrain * 16 / 256},                     // the heaviest weight
      {0, 10, 40, 10 * CorrectionGrain * 16 / 256},                     // no heavier for deeper searches
      {0, 500, 15, CorrectionErrorLimit * CorrectionGrain * 16 / 256},  // the error is bounded
      {0, -500, 15, -CorrectionErrorLimit * CorrectionGrain * 16 / 256},
      {256, 0, 15, 256 * 240 / 256},               // no error: it fades
      {CorrectionLimit, 64, 15, CorrectionLimit},  // at the bound it stays
  };
  for (const Case& c : cases) {
    i16 entry = c.start;
    LearnCorrection(entry, c.error, c.depth);
    EXPECT_EQ(entry, c.expected) << "start " << c.start << " error " << c.error << " depth " << c.depth;
  }
}

TEST(CorrectionHistoryTest, ASteadyErrorIsLearnedWithinTheLimit) {
  for (const i32 error : {7, -7, 40, 1000, -1000}) {
    i16 entry = 0;
    for (i32 i = 0; i < 2000; ++i) LearnCorrection(entry, error, 15);
    const i32 bounded = std::clamp(error, -CorrectionErrorLimit, CorrectionErrorLimit);
    // Within a unit of the error, by the truncation of each step.
    EXPECT_NEAR(entry / CorrectionGrain, bounded, 1) << error;
    const CorrectionSlots slots{&entry, nullptr};
    EXPECT_NEAR(CorrectedScore(100, slots), 100 + bounded, 1) << error;
  }
}

TEST(CorrectionHistoryTest, CorrectsByTheMeanOfTheSlotsInUse) {
  i16 pawn = 10 * CorrectionGrain;
  i16 material = -4 * CorrectionGrain;
  EXPECT_EQ(CorrectedScore(50, {}), 50);
  EXPECT_EQ(CorrectedScore(50, {&pawn, nullptr}), 60);
  EXPECT_EQ(CorrectedScore(50, {nullptr, &material}), 46);
  EXPECT_EQ(CorrectedScore(50, {&pawn, &material}), 53);
  // Never into the mate scores.
  EXPECT_EQ(CorrectedScore(MateZone - 2, {&pawn, nullptr}), MateZone - 1);
}

TEST(CorrectionHistoryTest, OnlyResultsOnTheFarSideOfTheEvaluationTeach) {
  struct Case {
    i32 best;
    i32 bound;
    bool capture;
    bool teaches;
  };
  const Case cases[] = {
      {30, BoundExact, false, true},
      {-30, BoundExact, false, true},
      {30, BoundLower, false, true},
      {-30, BoundLower, false, false},  // a lower bound below 0 says nothing
      {-30, BoundUpper, false, true},
      {30, BoundUpper, false, false},
      {30, BoundExact, true, false},  // a capture decided it
      {MateZone + 5, BoundExact, false, false},
      {-MateZone - 5, BoundExact, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TeachesCorrection(c.best, c.bound, 0, c.capture), c.teaches) << c.best << " " << c.bound;
  }
}

// The entries hold the estimate of the error: a bound teaches them only when it lies beyond the
// corrected score, whatever the evaluation. Here the evaluation is 0 and the entries say +40.
TEST(CorrectionHistoryTest, ABoundTeachesOnlyBeyondTheCorrectedScore) {
  struct Case {
    i32 best;
    i32 bound;
    bool teaches;
  };
  const Case cases[] = {
      {30, BoundLower, false},  // above the evaluation, yet below the estimate: says nothing
      {50, BoundLower, true},   // above the estimate: raises it
      {30, BoundUpper, true},   // below the estimate, though above the evaluation: lowers it
      {50, BoundUpper, false}, {30, BoundExact, true},
  };
  for (const Case& c : cases) {
    i16 pawn = 40 * CorrectionGrain;
    i16 material = 40 * CorrectionGrain;
    LearnFromSearch({&pawn, &material}, 0, c.best, c.bound, false, 10);
    const bool learned = pawn != 40 * CorrectionGrain;
    EXPECT_EQ(learned, c.teaches) << c.best << " " << c.bound;
    EXPECT_EQ(pawn, material);
    // What it learns moves the estimate toward the result.
    if (learned) {
      EXPECT_EQ(pawn > 40 * CorrectionGrain, c.best > 40) << c.best << " " << c.bound;
    }
  }
}

// The correction history learns slowly, so a game's searches build on each other's; a new game
// starts it afresh.
TEST(CorrectionHistoryTest, KeptFromSearchToSearchClearedByANewGame) {
  auto engine = testing::MakeEngine(20, PruningLarge);
  testing::LoadPosition(*engine, StartFen);
  ThreadSearch& thread = engine->thread;
  i16& entry = thread.histories->correction.pawn[Red][123];
  entry = 77;
  ResetThreadSearch(thread, 4095);
  EXPECT_EQ(entry, 77);
  StartNewGame(*engine);
  ResetThreadSearch(thread, 4095);
  EXPECT_EQ(entry, 0);
}

// The pawn key follows the pawns' squares alone, whichever pawn stands where; the material key
// changes with a capture only.
TEST(CorrectionHistoryTest, PawnKeyFollowsThePawnsMaterialKeyTheCaptures) {
  Position position;
  position.loadFen(StartFen);
  position.startHistory();
  const u64 pawns = PawnKey(position);
  const u64 material = MaterialKey(position);
  ASSERT_TRUE(position.makeMove(M("h2e2")));  // a cannon move
  EXPECT_EQ(PawnKey(position), pawns);
  EXPECT_EQ(MaterialKey(position), material);
  ASSERT_TRUE(position.makeMove(M("c6c5")));  // a pawn move
  EXPECT_NE(PawnKey(position), pawns);
  ASSERT_TRUE(position.makeMove(M("e2e6")));  // the cannon takes the central pawn
  EXPECT_NE(MaterialKey(position), material);
  // The same pawn squares reached in another order give the same key.
  Position other;
  other.loadFen(StartFen);
  other.startHistory();
  ASSERT_TRUE(other.makeMove(M("h2e2")));
  ASSERT_TRUE(other.makeMove(M("c6c5")));
  EXPECT_EQ(PawnKey(other), PawnKey(position) ^ PawnSquareKeys[Black * BoardSquares + squareAt(6, 7)]);
}

}  // namespace
}  // namespace zem
