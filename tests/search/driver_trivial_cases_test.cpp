// The answers the driver gives without searching, and the forced moves it searches all the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "board/perft.h"
#include "tests/search/driver_test_engine.h"

namespace zem::testing {
namespace {

using Lines = std::vector<std::string>;

// Red's king can only step to e1: the rooks hold the d and f files.
constexpr std::string_view OneLegalMove = "5k3/3r1r3/9/9/9/9/9/9/9/4K4 w - - 0 1";
// The e rook gives check; the d rook and the open f file (the kings would face) hold the rest:
// red has no move at all.
constexpr std::string_view RedMated = "5k3/3rr4/9/9/9/9/9/9/9/4K4 w - - 0 1";
// Black left its king on the d file in front of red's rook.
constexpr std::string_view KingEnPrise = "3k5/9/9/9/9/9/9/9/9/3RK4 w - - 0 1";

struct TrivialCase {
  const char* name;
  std::string_view fen;
  std::initializer_list<const char*> banned;
  Lines expected;
  Move best;
};

TEST(DriverTrivialCases, AnswerWithoutSearching) {
  const TrivialCase cases[] = {
      {"king capture",
       KingEnPrise,
       {},
       {"info depth 0 score 27000 pv d0d9", "bestmove d0d9"},
       textToMove(std::string_view("d0d9"))},
      {"no legal move", RedMated, {}, {"bestmove ^<^< resign"}, NoMove},
      {"the only move banned", OneLegalMove, {"e0e1"}, {"bestmove ^<^< resign"}, NoMove},
      {"own king missing", "4k4/9/9/9/9/9/9/9/9/R8 w - - 0 1", {}, {"bestmove ^<^< resign"}, NoMove},
      {"opponent's king missing", "9/9/9/9/9/9/9/9/9/R3K4 w - - 0 1", {}, {"nobestmove"}, NoMove},
  };
  for (const TrivialCase& c : cases) {
    DriverEngine d;
    d.Load(c.fen);
    d.Ban(c.banned);
    d.GoDepth(8);
    EXPECT_EQ(d.Lines(), c.expected) << c.name;
    EXPECT_EQ(d.best, c.best) << c.name;
    EXPECT_EQ(d.engine->thread.mainNodes, 0u) << c.name;
  }
}

TEST(DriverTrivialCases, EveryStartMoveBannedResigns) {
  DriverEngine d;
  d.Load(StartFen);
  MoveEntry list[MaxMoveEntries];
  i32 n = generateCaptures(d.engine->thread.position, list);
  n += generateQuietMoves(d.engine->thread.position, list + n);
  std::vector<MxStringW> texts;
  for (i32 i = 0; i < n; ++i) texts.push_back(MxStringW::FromAscii(moveToText(list[i].move).c_str()));
  SetBannedMoves(d.engine->shared.bannedMoves, texts);
  d.GoDepth(3);
  EXPECT_EQ(d.Lines(), Lines{"bestmove ^<^< resign"});
}

// The last "info depth D score S pv M ..." line: D, S and M.
struct LastInfo {
  i32 depth = -1;
  i32 score = 0;
  std::string move;
};

LastInfo LastInfoOf(const Lines& lines) {
  LastInfo last;
  for (const std::string& line : lines) {
    const std::vector<std::string> w = Words(line);
    if (w.size() >= 7 && w[0] == "info" && w[1] == "depth" && w[3] == "score" && w[5] == "pv") {
      last = {std::stoi(w[2]), std::stoi(w[4]), w[6]};
    }
  }
  return last;
}

// A move that is the only one to play (or the only one not mated at once) is still searched,
// for its score: to the depth asked in analysis, briefly on a clock. Nothing else about the
// search changes.
TEST(DriverForcedMoves, TheOnlyMoveIsSearchedForItsScore) {
  struct ForcedCase {
    const char* name;
    std::string_view fen;
    const char* only;  // when given, every other legal move is banned
    bool clock;        // else analysis to depth 6
    i32 lastDepth;
    i32 score;  // 0: any score that is not a mate
    const char* best;
  };
  constexpr i32 MatedInOne = -(MateValue - 2);
  constexpr std::string_view Middlegame = "r1bakab1r/9/1cn3nc1/p1p1p1p1p/9/2P6/P3P1P1P/1C2C1N2/9/RNBAKAB1R w - - 0 1";
  const ForcedCase cases[] = {
      // e0e1, then the f rook mates on e8.
      {"the only legal move", OneLegalMove, nullptr, false, 6, MatedInOne, "e0e1"},
      {"the only legal move on a clock", OneLegalMove, nullptr, true, 8, MatedInOne, "e0e1"},
      // The black king's only step, then b1d1 mates: no even game.
      {"mated after the only move", "3k5/9/9/9/9/9/9/9/1R7/R3K4 b - - 0 1", nullptr, false, 6, MatedInOne, "d9d8"},
      // e0d0, and the rook mates in two more moves.
      {"the only move the bans leave", "5k3/5r3/9/9/9/9/9/9/9/4K4 w - - 0 1", "e0d0", false, 6, -(MateValue - 4),
       "e0d0"},
      {"the only move of a middle game on a clock", Middlegame, "b0c2", true, 8, 0, "b0c2"},
      {"the only move of a middle game", Middlegame, "b0c2", false, 6, 0, "b0c2"},
      // f9e9 is the only move that e8f7 (then f5f7 mates) leaves: as good as forced, searched on.
      {"the only move not mated at once", "3a1k3/4a4/9/9/5R3/9/p8/9/9/4KA3 b - - 0 1", nullptr, false, 6, 0, "f9e9"},
  };
  for (const ForcedCase& c : cases) {
    DriverEngine d;
    d.Load(c.fen);
    if (c.only != nullptr) {
      Move list[MaxMoveEntries];
      const i32 n = generateLegalMoves(d.engine->thread.position, list);
      std::vector<MxStringW> others;
      for (i32 i = 0; i < n; ++i) {
        if (moveToText(list[i]) != c.only) others.push_back(MxStringW::FromAscii(moveToText(list[i]).c_str()));
      }
      ASSERT_EQ(others.size() + 1, static_cast<std::size_t>(n)) << c.name;
      SetBannedMoves(d.engine->shared.bannedMoves, others);
    }
    if (c.clock) {
      d.SetClock(60000, 60000, 60000);
      d.Run();
    } else {
      d.GoDepth(6);
    }
    const Lines lines = d.Lines();
    const LastInfo last = LastInfoOf(lines);
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_EQ(last.depth, c.lastDepth) << c.name;
    if (c.score != 0) {
      EXPECT_EQ(last.score, c.score) << c.name;
    } else {
      EXPECT_LT(std::abs(last.score), MateZone) << c.name;
    }
    EXPECT_EQ(lines.back(), std::string("bestmove ") + c.best) << c.name;
    EXPECT_EQ(last.move, c.best) << c.name;
    EXPECT_GT(d.engine->thread.mainNodes, 0u) << c.name;
  }
}

// A game as long as the position command keeps (the knights shuffling for 299 plies) is
// searched like any other: the answer is a move of the side to move, black here.
TEST(DriverTrivialCases, AGameOfThreeHundredEntriesIsSearched) {
  DriverEngine d;
  std::vector<MxStringW> moves;
  const char* cycle[] = {"b0c2", "b9c7", "c2b0", "c7b9"};
  for (u32 i = 0; i + 1 < MaxGameHistory; ++i) moves.push_back(MxStringW::FromAscii(cycle[i % 4]));
  SetPosition(d.engine->thread.position, MxStringW::FromAscii(std::string(StartFen).c_str()), moves);
  ASSERT_EQ(d.engine->thread.position.historyCount, MaxGameHistory);
  ASSERT_EQ(d.engine->thread.position.side(), Side(0));
  d.GoDepth(3);
  const Lines lines = d.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "bestmove " + moveToText(d.best));
  EXPECT_TRUE(d.engine->thread.position.isValidMove(d.best));
  EXPECT_TRUE(d.engine->thread.position.makeMove(d.best));
}

// Only a record that leaves no room for a search line is refused.
TEST(DriverTrivialCases, AHistoryWithoutRoomForASearchHasNoBestMove) {
  DriverEngine d;
  Position& position = d.engine->thread.position;
  const char* cycle[] = {"b0c2", "b9c7", "c2b0", "c7b9"};
  for (u32 i = 0; position.historyCount + MaxSearchPly <= u32{MaxHistory}; ++i) {
    ASSERT_TRUE(position.makeMove(textToMove(std::string_view(cycle[i % 4]))));
  }
  position.searchPly = 0;
  d.GoDepth(3);
  EXPECT_EQ(d.Lines(), Lines{"nobestmove"});
}

TEST(DriverTrivialCases, PrintLinesFormat) {
  DriverEngine d;
  const Move m = textToMove(std::string_view("h2e2"));
  const Move p = textToMove(std::string_view("h9g7"));
  d.reporter.Answered(*d.engine, 3, -45, m);
  d.reporter.Answered(*d.engine, 0, 12, NoMove);
  d.channel.WriteLine(UcciBestMoveLine(m, p, AnswerFlag::None));
  d.channel.WriteLine(UcciBestMoveLine(m, NoMove, AnswerFlag::Draw));
  d.channel.WriteLine(UcciBestMoveLine(m, p, AnswerFlag::Resign));
  d.reporter.NoBestMove(*d.engine);
  EXPECT_EQ(d.Lines(), (Lines{"info depth 3 score -45 pv h2e2", "info depth 0 score 12", "bestmove h2e2 ponder h9g7",
                              "bestmove h2e2 draw", "bestmove h2e2 ponder h9g7 resign", "nobestmove"}));
}

}  // namespace
}  // namespace zem::testing
