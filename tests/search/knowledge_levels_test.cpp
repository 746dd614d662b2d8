// The knowledge levels in the search: each level's evaluation is the one the search scores
// with, every guarantee of the search holds at each, and the network's per-thread sums never
// carry anything from one search, position or network into another.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "eval/evaluate.h"
#include "eval/knowledge.h"
#include "eval/nnue/evaluate_network.h"
#include "search/engine_options.h"
#include "search/static_score.h"
#include "tests/eval/nnue_test_support.h"
#include "tests/search/legal_moves.h"
#include "tests/search/search_fixture.h"

namespace zem {
namespace {

using testing::LoadPosition;
using testing::SearchToDepth;

// Every level gets a network, so the lower levels are tested with one present that they must not
// use. The seed fixes the network's weights, and two engines with the same seed can be compared.
std::unique_ptr<MainSearch> EngineAt(i32 knowledge, u32 networkSeed = 17) {
  auto engine = testing::MakeEngine();
  SetKnowledgeLevel(*engine, knowledge);
  engine->shared.network = testing::LoadedRandomNetwork(networkSeed);
  return engine;
}

const char* const Middlegame = "r1bakab1r/9/1cn4c1/p1p1p1p1p/9/2P6/P3P1PnP/1C2C1N2/9/RNBAKAB1R w";

TEST(KnowledgeLevels, EachLevelScoresWithItsOwnEvaluation) {
  for (const i32 level : {KnowledgeNone, KnowledgeSmall, KnowledgeMedium, KnowledgeLarge}) {
    auto engine = EngineAt(level);
    // Seeded by the level, so each walk is different but a failure can be repeated.
    std::mt19937 random(static_cast<u32>(level));
    LoadPosition(*engine, Middlegame);
    Position& p = engine->thread.position;
    for (int ply = 0; ply < 40; ++ply) {
      const std::vector<Move> legal = testing::LegalMoves(p);
      if (legal.empty()) break;
      // Moves are made and never taken back, so the evaluation follows one growing line of up to
      // 40 plies, as it would down a branch of a search.
      p.makeMove(legal[random() % legal.size()]);
      // The large level is compared with a scalar computation from scratch, which uses none of the
      // sums the thread carries from ply to ply; an error in updating them shows at the ply where
      // it arises. The last case is the medium level.
      const i32 expected = level == KnowledgeNone    ? MaterialEvaluation(p)
                           : level == KnowledgeSmall ? PlacementEvaluation(p)
                           : level == KnowledgeLarge
                               ? nnue::EvaluateNetworkFresh(*engine->shared.network, p, nnue::Kernel::Scalar)
                               : Evaluate(p, -Infinity, Infinity);
      ASSERT_EQ(KnowledgeEvaluation(engine->thread, -Infinity, Infinity), expected) << level << " " << fenOf(p);
    }
  }
}

// Without a network, large is medium exactly: the same tree, node for node.
TEST(KnowledgeLevels, LargeWithoutANetworkSearchesAsMedium) {
  auto medium = EngineAt(KnowledgeMedium);
  auto large = EngineAt(KnowledgeLarge);
  large->shared.network = nullptr;
  // The missing network is announced to the user and not silently replaced; medium needs none and
  // so has nothing to announce.
  EXPECT_NE(KnowledgeNotice(large->shared), "");
  EXPECT_EQ(KnowledgeNotice(medium->shared), "");
  for (MainSearch* engine : {medium.get(), large.get()}) LoadPosition(*engine, Middlegame);
  const testing::SearchOutcome a = SearchToDepth(*medium, 5);
  const testing::SearchOutcome b = SearchToDepth(*large, 5);
  EXPECT_EQ(a.best, b.best);
  EXPECT_EQ(a.score, b.score);
  // Two different trees can agree on move and score, so the node counts are what shows that the
  // searches were the same.
  EXPECT_EQ(medium->thread.mainNodes + medium->thread.quiescenceNodes,
            large->thread.mainNodes + large->thread.quiescenceNodes);
}

u64 Nodes(const MainSearch& engine) { return engine.thread.mainNodes + engine.thread.quiescenceNodes; }

// A search with the sums left behind by other searches, on another position and with another
// network, is the search of a fresh engine.
TEST(KnowledgeLevels, LeftOverSumsChangeNoSearch) {
  auto used = EngineAt(KnowledgeLarge, 1);
  LoadPosition(*used, StartFen);
  SearchToDepth(*used, 5);
  // The network is swapped under a thread that still holds sums made with the first one; using any
  // of them would alter scores and with them the tree.
  used->shared.network = testing::LoadedRandomNetwork(2);
  LoadPosition(*used, Middlegame);
  SearchToDepth(*used, 4);
  // Entries from the depth 4 search would cut branches in the next one and change its node count,
  // which has nothing to do with the sums.
  used->shared.hashTable.ClearHashTable();
  const testing::SearchOutcome again = SearchToDepth(*used, 5);

  auto fresh = EngineAt(KnowledgeLarge, 2);
  LoadPosition(*fresh, Middlegame);
  const testing::SearchOutcome first = SearchToDepth(*fresh, 5);
  EXPECT_EQ(again.best, first.best);
  EXPECT_EQ(again.score, first.score);
  EXPECT_EQ(Nodes(*used), Nodes(*fresh));
}

class KnowledgeLevelTest : public ::testing::TestWithParam<i32> {
 protected:
  // GoogleTest builds the fixture anew for each test and level, so no engine is shared between
  // them.
  void SetUp() override { engine = EngineAt(GetParam()); }
  std::unique_ptr<MainSearch> engine;
};

// GoogleTest puts this in the test's name, so it must be unique and made of letters, digits or
// underscores.
std::string LevelName(const ::testing::TestParamInfo<i32>& info) {
  return MxStringW(KnowledgeLevelName(info.param)).ToUtf8();
}

INSTANTIATE_TEST_SUITE_P(Levels, KnowledgeLevelTest,
                         ::testing::Values(KnowledgeNone, KnowledgeSmall, KnowledgeMedium, KnowledgeLarge), LevelName);

// One list of expected scores serves all the levels, because a mate's score comes from its
// distance and not from the evaluation.
TEST_P(KnowledgeLevelTest, MatesKeepTheirExactScores) { testing::ExpectMates(*engine, testing::MateCases); }

TEST_P(KnowledgeLevelTest, RandomPositionsGetALegalMoveAndThePositionStays) {
  std::mt19937 random(21);
  i32 searched = 0;
  for (i32 game = 0; game < 12; ++game) {
    LoadPosition(*engine, StartFen);
    Position& p = engine->thread.position;
    bool playable = true;
    // Walks grow from 10 plies in the first game to 54 in the twelfth, so both full and thinned
    // boards are searched.
    for (i32 i = 0; i < 10 + game * 4 && playable; ++i) {
      const std::vector<Move> legal = testing::LegalMoves(p);
      playable = !legal.empty();
      if (playable) p.makeMove(legal[random() % legal.size()]);
    }
    if (!playable) continue;
    testing::PrepareSearch(*engine);
    const auto before = std::make_unique<Position>();
    // Copied after the preparation, so that only what the search itself changes counts as a
    // difference.
    before->copyFrom(p);
    const testing::SearchOutcome outcome = SearchToDepth(*engine, 4);
    ASSERT_TRUE(testing::SamePosition(p, *before)) << fenOf(p);
    // The last random move may have ended the game; then there is no best move to check.
    if (outcome.rootMoves == 0) continue;
    ++searched;
    ASSERT_TRUE(p.isValidMove(outcome.best)) << fenOf(p);
    ASSERT_TRUE(p.makeMove(outcome.best)) << fenOf(p);
    p.unmakeMove();
  }
  // At least nine of the twelve games must reach a search, otherwise the test could pass having
  // checked almost nothing.
  EXPECT_GT(searched, 8);
}

}  // namespace
}  // namespace zem
