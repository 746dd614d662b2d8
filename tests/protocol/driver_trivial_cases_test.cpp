// The answers the driver gives without searching.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/protocol/driver_test_engine.h"

namespace zem::testing {
namespace {

using Lines = std::vector<std::string>;

// Red's king can only step to e1: the rooks hold the d and f files.
constexpr std::string_view OneLegalMove = "5k3/3r1r3/9/9/9/9/9/9/9/4K4 w - - 0 1";
// The third rook gives check on the e file: red has no move at all.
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
      {"single legal move", OneLegalMove, {}, {"info depth 0 score 0 pv e0e1", "bestmove e0e1"},
       textToMove(std::string_view("e0e1"))},
      {"king capture", KingEnPrise, {}, {"info depth 0 score 27000 pv d0d9", "bestmove d0d9"},
       textToMove(std::string_view("d0d9"))},
      {"no legal move", RedMated, {}, {"bestmove ^<^< resign"}, NoMove},
      {"the only move banned", OneLegalMove, {"e0e1"}, {"bestmove ^<^< resign"}, NoMove},
      {"own king missing", "4k4/9/9/9/9/9/9/9/9/R8 w - - 0 1", {}, {"bestmove ^<^< resign"},
       NoMove},
      {"opponent's king missing", "9/9/9/9/9/9/9/9/9/R3K4 w - - 0 1", {}, {"nobestmove"},
       NoMove},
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

TEST(DriverTrivialCases, AllButOneMoveBannedPlaysTheOther) {
  DriverEngine d;
  // Two king steps: e0e1 and, once the d rook is gone, e0d0.
  d.Load("5k3/5r3/9/9/9/9/9/9/9/4K4 w - - 0 1");
  d.Ban({"e0e1", "e0d1"});
  d.GoDepth(3);
  EXPECT_EQ(d.Lines(), (Lines{"info depth 0 score 0 pv e0d0", "bestmove e0d0"}));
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
  EXPECT_EQ(d.Lines(), (Lines{"info depth 3 score -45 pv h2e2", "info depth 0 score 12",
                              "bestmove h2e2 ponder h9g7", "bestmove h2e2 draw",
                              "bestmove h2e2 ponder h9g7 resign", "nobestmove"}));
}

}  // namespace
}  // namespace zem::testing
