// What the driver prints while it deepens, and how it ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/search/driver_test_engine.h"

namespace zem::testing {
namespace {

using Lines = std::vector<std::string>;

// The words of the last root line, the one just before "bestmove"; lines holds at least two.
Lines LastRootLineWords(const Lines& lines) { return Words(lines[lines.size() - 2]); }

TEST(DriverIterations, DepthOneWithTwoMovesPrintsRootLinesThenTheBestMove) {
  DriverEngine d;
  // The red king on e1 may step to e0 or e2; the rooks hold d and f.
  d.Load("5k3/3r1r3/9/9/9/9/9/9/4K4/9 w - - 0 1");
  d.GoDepth(1);
  const Lines lines = d.Lines();
  ASSERT_GE(lines.size(), 2u);
  ASSERT_LE(lines.size(), 3u);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const Lines w = Words(lines[i]);
    ASSERT_EQ(w.size(), 7u) << lines[i];
    EXPECT_EQ(w[0] + " " + w[1] + " " + w[2] + " " + w[3], "info depth 1 score") << lines[i];
    EXPECT_EQ(w[5], "pv");
  }
  const std::string last = lines.back();
  EXPECT_EQ(last, "bestmove " + LastRootLineWords(lines)[6]);
}

TEST(DriverIterations, EveryNewBestRootMoveIsPrintedWithItsLine) {
  DriverEngine d;
  d.Load(StartFen);
  d.GoDepth(4);
  const Lines lines = d.Lines();
  ASSERT_GE(lines.size(), 2u);
  i32 lastDepth = 0;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const Lines w = Words(lines[i]);
    ASSERT_GE(w.size(), 7u) << lines[i];
    const i32 depth = std::stoi(w[2]);
    EXPECT_GE(depth, lastDepth);
    lastDepth = depth;
    // Never more moves than the depth, each one playable in turn.
    EXPECT_LE(static_cast<i32>(w.size()) - 6, std::max(depth, 1)) << lines[i];
  }
  EXPECT_EQ(lastDepth, 4);
  EXPECT_EQ(Words(lines.back())[1], LastRootLineWords(lines)[6]);
  EXPECT_EQ(d.best, textToMove(Words(lines.back())[1]));
}

// UCCI has no bound words: a root line whose score fell outside its aspiration window is not
// shown, since the controller would read the bound as the move's worth.
TEST(DriverIterations, ABoundIsNotShownAsTheScore) {
  DriverEngine d;
  d.Load(StartFen);
  const Move line[] = {textToMove("h2e2"), NoMove};
  struct Case {
    i32 score;
    bool shown;
  };
  for (const Case c : {Case{40, false}, Case{80, false}, Case{20, false}, Case{50, true}, Case{79, true}}) {
    d.reporter.RootLineImproved(*d.engine, {6, 1, c.score, 40, 80, line});
    EXPECT_EQ(d.Lines().size(), c.shown ? 1u : 0u) << c.score;
  }
  d.reporter.RootLineImproved(*d.engine, {6, 1, -500, -Infinity, Infinity, line});
  EXPECT_EQ(d.Lines(), Lines{"info depth 6 score -500 pv h2e2"});
}

// Two rooks mate in two moves: the line is found at depth 1 through the check extension, and
// printed with all three of its moves, more than the depth would show.
TEST(DriverIterations, AMateLineIsPrintedInFull) {
  DriverEngine d;
  d.Load("4k4/9/9/9/9/9/9/9/R8/1R1K5 w - - 0 1");
  d.GoDepth(3);
  const Lines lines = d.Lines();
  bool sawMateAtDepthOne = false;
  for (const std::string& line : lines) {
    const Lines w = Words(line);
    if (w[0] != "info" || std::stoi(w[4]) != 27997) continue;
    EXPECT_EQ(Lines(w.begin() + 6, w.end()), (Lines{"a1e1", "e9f9", "e1e8"})) << line;
    if (w[2] == "1") sawMateAtDepthOne = true;
  }
  EXPECT_TRUE(sawMateAtDepthOne);
  EXPECT_EQ(lines.back(), "bestmove a1e1");
}

TEST(DriverIterations, MateAtOnceEndsTheDeepening) {
  DriverEngine d;
  // Rook to e8 mates: the red king on e0 guards nothing, but the rook on a8 covers rank 8 and
  // the other rook takes the whole e file.
  d.Load("4k4/R8/9/9/9/9/9/9/9/3K1R3 w - - 0 1");
  d.GoDepth(20);
  const Lines lines = d.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(LastRootLineWords(lines)[4], std::to_string(BestReachableAt(0)));
  EXPECT_EQ(d.engine->thread.iterationDepth, 1);
}

TEST(DriverIterations, TheClockEndsAClockSearch) {
  DriverEngine d;
  d.Load(StartFen);
  d.SetClock(1, 20, 200);
  d.Run();
  EXPECT_LT(d.engine->thread.iterationDepth, MaxDepth);
  EXPECT_NE(d.best, NoMove);
  EXPECT_TRUE(StartsWith(d.Lines().back(), "bestmove "));
}

TEST(DriverIterations, TheFirstSearchOfANewGameUsesUpTheSeed) {
  DriverEngine d;
  d.engine->shared.hashTable.SeedOpeningEntries();
  ASSERT_TRUE(d.engine->shared.hashTable.seeded);
  // No stored move for this position: the seed stays for later.
  d.Load("5k3/3r1r3/9/9/9/9/9/9/4K4/9 w - - 0 1");
  d.GoDepth(1);
  EXPECT_TRUE(d.engine->shared.hashTable.seeded);
  d.Load(StartFen);
  d.GoDepth(2);
  EXPECT_FALSE(d.engine->shared.hashTable.seeded);
}

// With the stored move banned, a search stopped before any root move became best answers
// with a move it may play: the first move of the list, not the stored one.
TEST(DriverIterations, AStoppedSearchNeverAnswersABannedStoredMove) {
  // The rook's capture on e5 gives check, so the first root move is searched a ply deeper and
  // the poll at its first node sees the stop before any root move is done.
  constexpr std::string_view fen = "4k4/9/9/9/4p4/9/9/9/4R4/3K5 w - - 0 1";
  for (bool banStored : {false, true}) {
    DriverEngine d;
    d.Load(fen);
    const Move stored = textToMove(std::string_view("d0d1"));
    d.engine->shared.hashTable.StoreHash(d.engine->thread.position, BoundExact, 0, 5, stored);
    if (banStored) d.Ban({"d0d1"});
    d.engine->shared.limits.pollMask = 0;
    d.Send("stop");
    d.GoInfinite();
    const Lines lines = d.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), banStored ? "bestmove e1e5" : "bestmove d0d1");
    // Banned, the stored move is gone and the check is searched first: no root line at all.
    if (banStored) {
      EXPECT_EQ(lines.size(), 1u) << lines.front();
    }
  }
}

}  // namespace
}  // namespace zem::testing
