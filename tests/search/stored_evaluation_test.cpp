// The static evaluation kept in the table: what a search leaves there under the tag in force is,
// position for position, what evaluating the position returns, across changes of the evaluation
// (knowledge, network, the root's blend) that leave older evaluations in the table.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "eval/evaluate.h"
#include "eval/nnue/evaluate_network.h"
#include "search/engine_options.h"
#include "search/static_score.h"
#include "tests/eval/nnue_test_support.h"
#include "tests/search/legal_moves.h"
#include "tests/search/search_fixture.h"

namespace zem {
namespace {

struct Tally {
  i32 stored = 0;
  i32 wrong = 0;
};

// Compares every stored evaluation of the tree below the position, to the depth, with a fresh
// evaluation of the position.
void CompareStored(MainSearch& engine, i32 depth, Tally& tally) {
  Position& p = engine.thread.position;
  ProbeResult probe;
  engine.shared.hashTable.ProbeHash(p, Infinity, -Infinity, 64, false, probe);
  if (probe.staticEval != NoScore) {
    ++tally.stored;
    const i32 fresh = engine.shared.settings.knowledgeLevel == KnowledgeLarge
                          ? nnue::EvaluateNetworkFresh(*engine.shared.network, p, nnue::Kernel::Scalar)
                          : Evaluate(p, -Infinity, Infinity);
    if (probe.staticEval != fresh) {
      ++tally.wrong;
      ADD_FAILURE() << fenOf(p) << " stored " << probe.staticEval << " evaluated " << fresh;
    }
  }
  if (depth == 0) return;
  for (const Move move : testing::LegalMoves(p)) {
    p.makeMove(move);
    CompareStored(engine, depth - 1, tally);
    p.unmakeMove();
  }
}

TEST(StoredEvaluation, EveryStoredEvaluationIsTheEvaluationOfItsPosition) {
  auto engine = testing::MakeEngine(20, PruningLarge);
  // Large's row with the column switched on, whether the row has it or not.
  engine->shared.settings.tuned.emplace();
  engine->shared.settings.tuned->params.table.storedEval = true;
  engine->shared.settings.useBook = false;
  engine->shared.limits.mode = ModeDepth;
  engine->shared.limits.depthLimit = 7;
  const auto networkA = testing::LoadedRandomNetwork(17);
  const auto networkB = testing::LoadedRandomNetwork(18);
  const char* const middlegame = "r1bakab1r/9/1cn4c1/p1p1p1p1p/9/2P6/P3P1PnP/1C2C1N2/9/RNBAKAB1R w";
  const char* const endgame = "3akab2/9/4b4/p3p3p/9/2P6/P3P3P/4B4/4A4/2BAK4 w";
  struct Case {
    const char* fen;
    i32 knowledge;
    const nnue::Network* network;
  };
  // Each search leaves the table as it is: the evaluations of the one before it, made under
  // another evaluation, must not be taken.
  const Case cases[] = {{middlegame, KnowledgeMedium, nullptr},
                        {middlegame, KnowledgeLarge, networkA.get()},
                        {middlegame, KnowledgeLarge, networkB.get()},
                        {middlegame, KnowledgeMedium, nullptr},
                        {endgame, KnowledgeMedium, nullptr}};
  for (const Case& c : cases) {
    SetKnowledgeLevel(*engine, c.knowledge);
    engine->shared.network = c.network == networkA.get() ? networkA : networkB;
    engine->thread.position.loadFen(c.fen);
    RunSearch(*engine);
    Tally tally;
    CompareStored(*engine, 3, tally);
    EXPECT_GT(tally.stored, 30) << c.fen << " " << c.knowledge;
    EXPECT_EQ(tally.wrong, 0) << c.fen << " " << c.knowledge;
  }
}

}  // namespace
}  // namespace zem
