#include "search/singular.h"

#include <gtest/gtest.h>

#include "search_fixture.h"

namespace zem {
namespace {

using testing::M;

TEST(JudgeSingularTest, ATableOfOutcomes) {
  const ExtensionParams params = SingularExtensions;
  const i32 farBelow = 49 - params.doubleMargin;
  struct Case {
    i32 others;
    i32 singularBeta;
    i32 beta;
    i32 storedScore;
    bool pvNode;
    i32 doubleExtensions;
    SingularOutcome expected;
  };
  const Case cases[] = {
      {49, 50, 30, 70, false, 0, SingularOutcome::Extend},              // the others fall short
      {farBelow, 50, 30, 70, false, 0, SingularOutcome::DoubleExtend},  // by more than the double margin
      {farBelow, 50, 30, 70, true, 0, SingularOutcome::Extend},         // never twice at a PV node
      {farBelow, 50, 30, 70, false, MaxDoubleExtensions - 1, SingularOutcome::DoubleExtend},
      {farBelow, 50, 30, 70, false, MaxDoubleExtensions, SingularOutcome::Extend},  // the line is full
      {50, 50, 30, 70, false, 0, SingularOutcome::MultiCut},  // another move reaches it, above beta
      {50, 50, 30, 70, true, 0, SingularOutcome::None},       // no multi-cut at a principal-variation node
      {50, 50, 60, 70, false, 0, SingularOutcome::Reduce},    // below beta, but the stored score beats it
      {50, 50, 60, 70, true, 0, SingularOutcome::None},       // not at a principal-variation node
      {50, 50, 75, 70, false, 0, SingularOutcome::None},      // nor when the stored score is below beta
  };
  for (const Case& c : cases) {
    const SingularNode node{c.beta, c.storedScore, c.pvNode, c.doubleExtensions};
    EXPECT_EQ(JudgeSingular(c.others, c.singularBeta, node, params), c.expected)
        << c.others << " " << c.singularBeta << " " << c.beta << " " << c.pvNode << " " << c.doubleExtensions;
  }
  ExtensionParams noCut = params;
  noCut.multiCut = false;
  EXPECT_EQ(JudgeSingular(50, 50, {30, 40, false, 0}, noCut), SingularOutcome::Reduce);
  EXPECT_EQ(JudgeSingular(50, 50, {30, 20, false, 0}, noCut), SingularOutcome::None);
}

// Black to move can take the red rook on e5 with the horse on d7 (one move that wins a rook)
// or, in the second position, with either horse (two moves as good).
constexpr std::string_view OneRecapture = "3ak4/4a4/3n5/8p/4R4/9/P8/9/9/4K4 b";
constexpr std::string_view TwoRecaptures = "3ak4/4a4/3n1n3/8p/4R4/9/P8/9/9/4K4 b";

class SingularExtensionTest : public ::testing::Test {
 protected:
  // Searches the position at large to depth 8, which stores its best move with an exact score,
  // then runs the singular test of that move at the root as a zero-window node would.
  SingularResult TestAfterSearch(std::string_view fen, i32 betaBelowStored, Move& stored) {
    engine = testing::MakeEngine(20, PruningLarge);
    testing::LoadPosition(*engine, fen);
    testing::SearchToDepth(*engine, 8);
    const auto bound = engine->shared.hashTable.FindLowerBound(engine->thread.position);
    EXPECT_TRUE(bound.has_value());
    if (!bound) return {};
    stored = bound->move;
    ThreadSearch& thread = engine->thread;
    const Position before = thread.position;
    // The test as large would make it with the extension switched on.
    LevelParams level = LevelParamsFor(PruningLarge);
    level.extensions = SingularExtensions;
    const SingularResult result = TestSingular(thread, level, 0, 8, bound->score - betaBelowStored, bound->move, false);
    EXPECT_TRUE(testing::SamePosition(before, thread.position));
    EXPECT_EQ(thread.excludedMoves[0], NoMove);
    return result;
  }

  std::unique_ptr<MainSearch> engine;
};

TEST_F(SingularExtensionTest, TheOnlyRecaptureIsExtended) {
  Move stored = NoMove;
  const SingularResult result = TestAfterSearch(OneRecapture, 0, stored);
  EXPECT_EQ(stored, M("d7e5"));
  EXPECT_GE(result.extension, 1);
  EXPECT_EQ(result.cutScore, NoScore);
}

TEST_F(SingularExtensionTest, TwoEqualRecapturesAreNotExtendedButCutOrReduced) {
  Move stored = NoMove;
  // beta far below the stored score: the other recapture reaches the reduced beta, a multi-cut.
  const SingularResult cut = TestAfterSearch(TwoRecaptures, 100, stored);
  EXPECT_TRUE(stored == M("d7e5") || stored == M("f7e5"));
  EXPECT_EQ(cut.extension, 0);
  EXPECT_NE(cut.cutScore, NoScore);
  // beta at the stored score: no cut, but the stored move, likely to fail high again with the
  // other one as good, is searched a ply shallower.
  const SingularResult reduced = TestAfterSearch(TwoRecaptures, 0, stored);
  EXPECT_EQ(reduced.extension, -1);
  EXPECT_EQ(reduced.cutScore, NoScore);
  // beta above the stored score: neither.
  const SingularResult none = TestAfterSearch(TwoRecaptures, -10, stored);
  EXPECT_EQ(none.extension, 0);
  EXPECT_EQ(none.cutScore, NoScore);
}

}  // namespace
}  // namespace zem
