// The threads' vote: depth and score weigh, agreeing threads add up, the main thread wins a tie,
// and a result crosses from thread to thread whole.
#include <gtest/gtest.h>

#include <vector>

#include "search/pruning.h"
#include "search/thread_vote.h"
#include "search_fixture.h"

namespace zem {
namespace {

using testing::M;

struct VoteCase {
  const char* name;
  std::vector<ThreadResult> results;  // the main thread's first
  Move chosen;
};

TEST(ThreadVote, TheResultsWeighByDepthAndScore) {
  const Move a = M("h2e2");
  const Move b = M("b2e2");
  const Move c = M("h0g2");
  const VoteCase cases[] = {
      {"the deeper result wins over a shallower one of the same score", {{a, 20, 8}, {b, 20, 12}}, b},
      {"also when the deeper one comes first", {{b, 20, 12}, {a, 20, 8}}, b},
      {"and over a slightly better shallower score", {{a, 22, 8}, {b, 20, 12}}, b},
      {"a much better score outweighs a little more depth", {{a, 200, 10}, {b, 0, 11}}, a},
      {"equal weights: the main thread's move", {{a, 20, 10}, {b, 20, 10}}, a},
      {"threads that agree add up", {{a, 30, 12}, {b, 30, 11}, {b, 30, 11}}, b},
      {"a result without a move has no say", {{a, 20, 6}, {NoMove, 0, 0}, {c, 20, 7}}, c},
      {"a mate found outweighs everything", {{a, -10, 14}, {b, -10, 14}, {c, MateValue - 9, 9}}, c},
      {"no result at all: no move", {{NoMove, 0, 0}}, NoMove},
  };
  for (const VoteCase& v : cases) EXPECT_EQ(VoteBestMove(v.results), v.chosen) << v.name;
}

TEST(ThreadVote, AResultIsReadBackAsRecordedAndClearedBeforeASearch) {
  auto engine = testing::MakeEngine(10);
  ThreadSearch& thread = engine->thread;
  ClearRootResult(thread);
  EXPECT_EQ(RootResultOf(thread).move, NoMove);
  const ThreadResult cases[] = {
      {M("h2e2"), 0, 1}, {M("a0a1"), -Infinity, MaxDepth}, {M("i9i8"), MateValue - 3, 63}, {M("b2e2"), -27995, 2}};
  for (const ThreadResult& r : cases) {
    RecordRootResult(thread, r.move, r.score, r.depth);
    const ThreadResult back = RootResultOf(thread);
    EXPECT_EQ(back.move, r.move);
    EXPECT_EQ(back.score, r.score);
    EXPECT_EQ(back.depth, r.depth);
  }
  ResetThreadSearch(thread, 4095);
  EXPECT_EQ(RootResultOf(thread).move, NoMove);
}

// Through the driver with three threads: at none the answer is the main thread's best move, at
// large the move the three results vote for.
TEST(ThreadVote, TheDriverAnswersWithTheVoteWhereItIsOn) {
  for (i32 level : {PruningNone, PruningLarge}) {
    auto engine = testing::MakeEngine(20, level);
    engine->shared.settings.useBook = false;
    engine->shared.settings.threads = 3;
    engine->shared.limits.mode = ModeDepth;
    engine->shared.limits.depthLimit = 7;
    engine->thread.position.loadFen("r1bakab1r/9/1cn3nc1/p1p1p1p1p/9/2P6/P3P1P1P/1C2C1N2/9/RNBAKAB1R w - - 0 1");
    Move best = NoMove;
    RunSearch(*engine, &best);
    ASSERT_NE(best, NoMove) << level;
    std::vector<ThreadResult> results{RootResultOf(engine->thread)};
    engine->helpers.CollectResults(results);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].move, engine->thread.pvLine[0][0]) << level;
    // At large the vote was taken as the helpers were told to stop, and one may have found a
    // new best move since; the results are still now.
    if (level == PruningNone) {
      EXPECT_EQ(best, engine->thread.pvLine[0][0]);
    }
    // The main thread's result made another move's, shallow and weak, then deep and mating:
    // the answer follows the vote, and in the second case is that move, not the main line's.
    const Move other = M("a3a4");
    ASSERT_NE(engine->thread.pvLine[0][0], other);
    for (const ThreadResult mainResult :
         {ThreadResult{other, results[0].score - 100, 1}, ThreadResult{other, MateValue - 5, 40}}) {
      RecordRootResult(engine->thread, mainResult.move, mainResult.score, mainResult.depth);
      results[0] = mainResult;
      const Move expected = level == PruningNone ? engine->thread.pvLine[0][0] : VoteBestMove(results);
      EXPECT_EQ(ChosenMove(*engine), expected) << level << " at depth " << mainResult.depth;
    }
    if (level != PruningNone) {
      EXPECT_EQ(ChosenMove(*engine), other);
    }
  }
}

TEST(ThreadVote, OnAtEveryLevelButNone) {
  EXPECT_FALSE(LevelParamsFor(PruningNone).threads.vote);
  for (i32 level = PruningSmall; level <= PruningLarge; ++level)
    EXPECT_TRUE(LevelParamsFor(level).threads.vote) << level;
}

}  // namespace
}  // namespace zem
