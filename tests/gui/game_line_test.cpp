// The game on the page: moves checked by the referee, a move at an earlier ply replacing the
// rest, and each ply's position and ruling.
#include <gtest/gtest.h>

#include "board/position.h"
#include "gui/game_line.h"

namespace zem::gui {
namespace {

TEST(GameLine, PlaysLegalMovesAndRefusesTheOthers) {
  GameLine line;
  EXPECT_EQ(line.Play("h2e2"), "");
  EXPECT_NE(line.Play("h2e2"), "");  // red's cannon is gone from h2, and black is to move
  EXPECT_NE(line.Play("e9e7"), "");
  EXPECT_EQ(line.Play("h9g7"), "");
  ASSERT_EQ(line.Moves().size(), 2u);
  EXPECT_EQ(line.Moves()[0].name, "炮二平五");
  EXPECT_EQ(line.Moves()[1].name, "马８进７");
  EXPECT_EQ(line.Cursor(), 2u);
  EXPECT_TRUE(line.RedToMoveAt(2));
  EXPECT_FALSE(line.RedToMoveAt(1));
  EXPECT_EQ(line.FenAt(0), std::string(StartFen));
}

TEST(GameLine, AMoveAtAnEarlierPlyReplacesTheRest) {
  GameLine line;
  for (const char* move : {"h2e2", "h9g7", "h0g2", "i9h9"}) ASSERT_EQ(line.Play(move), "");
  line.Goto(2);
  EXPECT_EQ(line.Moves().size(), 4u);
  EXPECT_EQ(line.FenAtCursor(), line.Moves()[1].fenAfter);
  ASSERT_EQ(line.Play("b0c2"), "");
  ASSERT_EQ(line.Moves().size(), 3u);
  EXPECT_EQ(line.Moves()[2].move, "b0c2");
  EXPECT_TRUE(line.AtEnd());
  line.Goto(99);
  EXPECT_EQ(line.Cursor(), 3u);
  line.Truncate(1);
  EXPECT_EQ(line.Moves().size(), 1u);
  EXPECT_EQ(line.Cursor(), 1u);
}

TEST(GameLine, TheRulingAtEachPlyAndNoMovesAfterTheEnd) {
  GameLine line;
  ASSERT_EQ(line.Reset("3k5/R8/9/9/9/9/9/9/9/1R2K4 w - - 0 1"), "");
  EXPECT_EQ(line.RulingAt(0).outcome, match::Outcome::None);
  ASSERT_EQ(line.Play("b0b9"), "");
  EXPECT_EQ(line.RulingAt(1).outcome, match::Outcome::RedWins);
  EXPECT_EQ(line.RulingAt(1).reason, "checkmate");
  EXPECT_TRUE(line.LegalMovesAtCursor().empty());
  EXPECT_EQ(line.Play("d9e9"), "the game is over");
  // Before the mate the game goes on.
  line.Goto(0);
  EXPECT_FALSE(line.LegalMovesAtCursor().empty());
}

TEST(GameLine, AResetToARefusedFenKeepsTheGame) {
  GameLine line;
  ASSERT_EQ(line.Play("h2e2"), "");
  EXPECT_NE(line.Reset("not a fen"), "");
  EXPECT_EQ(line.Moves().size(), 1u);
  // The other letters of bishop and knight are read as well.
  EXPECT_EQ(line.Reset("rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w - - 0 1"), "");
  EXPECT_EQ(line.StartFen(), std::string(StartFen));
}

TEST(LegalMoves, TheStartPositionHas44) { EXPECT_EQ(LegalMoves(StartFen).size(), 44u); }

}  // namespace
}  // namespace zem::gui
