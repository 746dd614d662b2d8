/*
 * Converts moves between squares and four-character text in both directions, including text with
 * extra characters at the end and text that names no playing square.
 */
#include <gtest/gtest.h>

#include "board/position.h"

namespace zem {
namespace {

TEST(MoveText, BothWays) {
  const Move a0a1 = squaresToMove(195, 179);
  EXPECT_EQ(moveToText(a0a1), "a0a1");
  EXPECT_EQ(textToMove("a0a1"), a0a1);
  EXPECT_EQ(textToMove(u"a0a1"), a0a1);
  EXPECT_EQ(textToMove("h2e2"), squaresToMove(squareAt(10, 10), squareAt(10, 7)));
  EXPECT_EQ(textToMove("i9a0extra"), squaresToMove(squareAt(3, 11), squareAt(12, 3)));
  EXPECT_EQ(moveToText(NoMove), "^<^<");
}

TEST(MoveText, TextNamingNoPlayingSquaresIsNoMove) {
  for (const char* text : {"j0a1", "a0a:", "a0a", "", "A0a1", "a0 a1"}) EXPECT_EQ(textToMove(text), NoMove) << text;
}

TEST(MoveText, EveryPlayingSquareRoundTrips) {
  for (int s = 0; s < 256; ++s) {
    if (!inBoard[s]) continue;
    // 254 - s turns the board by half, so the target is also a playing square: 195 (a0) pairs with
    // 59 (i9).
    const Move m = squaresToMove(s, 254 - s);
    EXPECT_EQ(textToMove(moveToText(m)), m);
  }
}

}  // namespace
}  // namespace zem
