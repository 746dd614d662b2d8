#include <gtest/gtest.h>

#include <string_view>

#include "search_fixture.h"

namespace zem {
namespace {

// Middle games with many moves of about the same worth, where the bounds of failing moves differ.
constexpr std::string_view MiddleGames[] = {
    "rnbak1br1/4a4/6n2/2p1p3p/p5pc1/1C7/P1c1P1P1P/R1NC2N2/4A4/2BAK1BR1 w - - 0 9",
    "r1bakab1r/9/2n1c4/pcp6/4p2Cp/PCP1P4/4R3P/2N6/9/2BAKAB1R w - - 5 13",
    "r1b1kabcr/4a4/2n1c4/2p6/P5p1p/R1P6/2n1P1P1P/2N1B2C1/4AN3/2BAK2CR w - - 11 16",
    "4kab2/2n1a4/4b1n2/8p/2r1p4/3N2p1P/4P4/C3B1N2/R3A2c1/2B1KA3 w - - 4 31",
    "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1",
};

// An iteration whose window lies above every move's worth fails low: each move's score is only
// an upper bound, and a later move's higher bound must not take the best move from the last
// iteration's (the move played should the clock stop the re-search).
TEST(AspirationTest, AFailLowKeepsTheLastIterationsBestMove) {
  for (const std::string_view fen : MiddleGames) {
    auto engine = testing::MakeEngine(20, PruningLarge);
    testing::LoadPosition(*engine, fen);
    const testing::SearchOutcome last = testing::SearchToDepth(*engine, 6);
    ThreadSearch& thread = engine->thread;
    thread.iterationDepth = 7;
    thread.plyLimit = PlyLimitFor(7);
    i32 count = 0;
    const i32 alpha = last.score + 300;
    const i32 score = SearchRoot(thread, true, 7, alpha, alpha + 20, 0, count);
    EXPECT_LE(score, alpha) << fen;
    EXPECT_EQ(thread.pvLine[0][0], last.best) << fen;
  }
}

// The random margin that keeps a seeded opening move only raises what later moves must beat:
// the iteration's score is the best move's own, or the next window would be centred too high and
// a fail low taken for a score inside it.
TEST(AspirationTest, TheRandomMarginStaysOutOfTheIterationsScore) {
  for (const std::string_view fen : MiddleGames) {
    auto engine = testing::MakeEngine(20, PruningLarge);
    testing::LoadPosition(*engine, fen);
    testing::SearchToDepth(*engine, 5);
    ThreadSearch& thread = engine->thread;
    thread.iterationDepth = 6;
    thread.plyLimit = PlyLimitFor(6);
    i32 count = 0;
    const i32 score = SearchRoot(thread, true, 6, -Infinity, Infinity, 15, count);
    EXPECT_EQ(score, thread.bestScore) << fen;
  }
}

}  // namespace
}  // namespace zem
