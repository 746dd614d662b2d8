/*
 * Turns a FEN and a list of move texts into a position with its game history, and checks which
 * texts are played, skipped or end the list. Each SetPosition call loads the position afresh, so
 * one object serves several cases in a test. The load makes one history entry and, in the short
 * games, each move played adds one: two moves give historyCount 3. Long knight shuffles then test
 * games that outgrow the history.
 */
#include "board/position_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/tables.h"

namespace zem {
namespace {

std::vector<MxStringW> Texts(std::initializer_list<const char*> words) {
  std::vector<MxStringW> texts;
  for (const char* w : words) texts.push_back(MxStringW::FromAscii(w));
  return texts;
}

const MxStringW kStart = MxStringW::FromAscii("rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1 ");

// Doubling the square gives a move text, "e2" becoming "e2e2", so the move parser can translate it
// and the from square is read back.
int PieceOn(const Position& p, const char* squareText) {
  const std::string text = std::string(squareText) + squareText;
  return p.board[fromSquare(textToMove(text))];
}

class PositionCommandsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(buildTables()); }
  Position position;
};

TEST_F(PositionCommandsTest, PlaysTheMovesAfterTheFen) {
  SetPosition(position, kStart, Texts({"h2e2", "h9g7"}));
  EXPECT_EQ(position.historyCount, 3u);
  EXPECT_EQ(position.side(), Red);
  EXPECT_NE(PieceOn(position, "e2"), 0);
  EXPECT_EQ(PieceOn(position, "h2"), 0);
  EXPECT_NE(PieceOn(position, "g7"), 0);
}

TEST_F(PositionCommandsTest, SkipsAnIllegalMoveAndGoesOn) {
  // a0a5 would take the rook through its own pawn.
  SetPosition(position, kStart, Texts({"h2e2", "a0a5", "h9g7"}));
  // One entry for the load and two for the moves played. The skipped text leaves Black to move, so
  // h9g7 is still legal.
  EXPECT_EQ(position.historyCount, 3u);
  EXPECT_NE(PieceOn(position, "a0"), 0);
  EXPECT_NE(PieceOn(position, "g7"), 0);
}

// h9g7 moves a black knight while Red is to move, so only h2e2 is played and Black is next.
TEST_F(PositionCommandsTest, AMoveOfTheWrongSideIsSkipped) {
  SetPosition(position, kStart, Texts({"h9g7", "h2e2"}));
  EXPECT_EQ(position.historyCount, 2u);
  EXPECT_EQ(position.side(), Black);
}

// Unlike an illegal move between real squares, a text with a bad square stops the list, so h9g7 is
// not reached. The cases cover a file past i, the character just after '9', a letter as rank and
// an upper-case file.
TEST_F(PositionCommandsTest, ASquareOffTheBoardEndsTheList) {
  for (const char* bad : {"j0j1", "h2h:", "a0az", "A0a1"}) {
    SetPosition(position, kStart, Texts({"h2e2", bad, "h9g7"}));
    EXPECT_EQ(position.historyCount, 2u) << bad;
    EXPECT_EQ(PieceOn(position, "g7"), 0) << bad;
  }
}

// Knights shuffling out and back: the start position comes back every four plies.
std::vector<MxStringW> KnightShuffle(int plies) {
  const char* cycle[] = {"b0c2", "b9c7", "c2b0", "c7b9"};
  std::vector<MxStringW> moves;
  for (int i = 0; i < plies; ++i) moves.push_back(MxStringW::FromAscii(cycle[i % 4]));
  return moves;
}

TEST_F(PositionCommandsTest, AGameLongerThanTheHistoryReachesItsRealPosition) {
  Position expected;
  SetPosition(expected, kStart, Texts({"b0c2", "b9c7"}));
  for (int plies : {299, 350, 601, 10002}) {
    SetPosition(position, kStart, KnightShuffle(plies));
    const bool knightsOut = plies % 4 == 2;
    EXPECT_LE(position.historyCount, MaxGameHistory) << plies;
    EXPECT_EQ(position.side(), plies % 2 == 0 ? Red : Black) << plies;
    // Of these lengths only 350 and 10002 leave a remainder of 2, with the knights on c2 and c7 as
    // in expected.
    if (knightsOut) {
      EXPECT_EQ(position.key, expected.key) << plies;
      EXPECT_EQ(position.lock[0], expected.lock[0]) << plies;
      EXPECT_EQ(position.lock[1], expected.lock[1]) << plies;
    }
    // The position stood on the board four plies ago as well: the reload keeps that verdict.
    EXPECT_NE(position.repetitionStatus(1), 0) << plies;
  }
}

TEST_F(PositionCommandsTest, AReloadKeepsNoMoveBeforeTheLastCapture) {
  // A capture, then a long shuffle: the reloaded history starts after the capture.
  std::vector<MxStringW> moves = Texts({"h2h9", "i9h9"});
  for (const MxStringW& m : KnightShuffle(400)) moves.push_back(m);
  SetPosition(position, kStart, moves);
  EXPECT_LE(position.historyCount, MaxGameHistory);
  // The red cannon took on h9 and was retaken there. Going back to the opening FEN without the
  // capture would put it on h2 again.
  EXPECT_EQ(PieceOn(position, "h2"), 0);
  EXPECT_NE(PieceOn(position, "h9"), 0);
  EXPECT_NE(position.repetitionStatus(1), 0);
}

TEST_F(PositionCommandsTest, ANewPositionStartsAFreshHistory) {
  SetPosition(position, kStart, Texts({"h2e2", "h9g7"}));
  EXPECT_EQ(SetPosition(position, MxStringW::FromAscii("4k4/9/9/9/9/9/9/9/9/3K5 b - - 0 1"), {}), "");
  EXPECT_EQ(position.historyCount, 1u);
  EXPECT_EQ(position.side(), Black);
  EXPECT_EQ(PieceOn(position, "e2"), 0);
}

// A malformed text keeps its place as 0, so later entries stay at the index of their text.
TEST(BannedMovesTest, ReplacesTheListAndKeepsAMalformedTextAsZero) {
  std::vector<u32> banned = {1234};
  SetBannedMoves(banned, Texts({"h2e2", "z9z9", "b0c2"}));
  ASSERT_EQ(banned.size(), 3u);
  EXPECT_EQ(banned[0], textToMove(std::string_view("h2e2")));
  EXPECT_EQ(banned[1], 0u);
  EXPECT_EQ(banned[2], textToMove(std::string_view("b0c2")));
  SetBannedMoves(banned, {});
  EXPECT_TRUE(banned.empty());
}

}  // namespace
}  // namespace zem
