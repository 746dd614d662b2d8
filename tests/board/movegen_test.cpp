#include "board/movegen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/board/board_test_support.h"

namespace zem {
namespace {

using testing::loadedPosition;

std::vector<std::string> texts(const MoveEntry* list, int count, int from = -1) {
  std::vector<std::string> v;
  for (int i = 0; i < count; ++i) {
    if (from < 0 || fromSquare(list[i].move) == from) v.push_back(moveToText(list[i].move));
  }
  return v;
}

std::vector<std::string> evasionTexts(Position& pos) {
  MoveEntry list[MaxMoveEntries];
  const int n = generateEvasions(pos, list, pos.lastCheckInfo());
  return texts(list, n);
}

TEST(Generators, StartPosition) {
  auto pos = loadedPosition(StartFen);
  MoveEntry list[MaxMoveEntries];
  const int captures = generateCaptures(*pos, list);
  EXPECT_EQ(texts(list, captures), (std::vector<std::string>{"b2b9", "h2h9"}));
  for (int i = 0; i < captures; ++i) EXPECT_EQ(list[i].orderScore, CaptureOrderScore(*pos, list[i].move));
  const int quiet = generateQuietMoves(*pos, list);
  EXPECT_EQ(quiet, 42);
  EXPECT_EQ(moveToText(list[0].move), "e0e1");
  for (int i = 0; i < quiet; ++i) EXPECT_EQ(list[i].orderScore, 0);
}

TEST(Generators, RookOnOpenLinesFarthestFirst) {
  auto pos = loadedPosition("3k5/9/9/9/9/1R7/9/9/9/5K3 w");
  MoveEntry list[MaxMoveEntries];
  const int n = generateQuietMoves(*pos, list);
  EXPECT_EQ(texts(list, n, squareAt(8, 4)),
            (std::vector<std::string>{"b4i4", "b4h4", "b4g4", "b4f4", "b4e4", "b4d4", "b4c4", "b4a4", "b4b0", "b4b1",
                                      "b4b2", "b4b3", "b4b9", "b4b8", "b4b7", "b4b6", "b4b5"}));
}

TEST(Generators, PieceOrderKingAdvisorsBishopsKnightsRooksCannonsPawns) {
  auto pos = loadedPosition("3k5/9/9/9/9/P8/9/3AB1C2/6N2/R2K5 w");
  MoveEntry list[MaxMoveEntries];
  const int n = generateQuietMoves(*pos, list);
  std::vector<int> order;
  for (int i = 0; i < n; ++i) {
    const int type = pieceTypeOf[pos->board[fromSquare(list[i].move)]];
    if (order.empty() || order.back() != type) order.push_back(type);
  }
  EXPECT_EQ(order, (std::vector<int>{KingType, AdvisorType, BishopType, KnightType, RookType, CannonType, PawnType}));
}

TEST(CaptureOrder, Scale) {
  // Undefended victim: 20200 + its value.
  auto pos = loadedPosition("3k5/9/9/9/9/9/r8/9/9/R2K5 w");
  EXPECT_EQ(CaptureOrderScore(*pos, textToMove("a0a3")), 20204);
  // Defended, the victim worth more than the mover.
  auto more = loadedPosition("3k5/9/9/9/9/r1r6/P8/9/9/3K5 w");
  EXPECT_EQ(CaptureOrderScore(*more, textToMove("a3a4")), 20202);
  // Defended pawn taken by a rook on the pawn's own half.
  auto own = loadedPosition("3k5/9/9/p8/p8/9/9/9/9/R2K5 w");
  EXPECT_EQ(CaptureOrderScore(*own, textToMove("a0a5")), 20000);
  // Defended, even or losing elsewhere: 20120 + (mover - victim).
  auto even = loadedPosition("3k5/9/9/9/9/r8/r8/9/9/R2K5 w");
  EXPECT_EQ(CaptureOrderScore(*even, textToMove("a0a3")), 20120);
  EXPECT_EQ(CaptureOrderScore(*pos, textToMove("a0a1")), 0);
}

TEST(Evasions, PawnBesideTheKing) {
  auto pos = loadedPosition("9/9/9/9/9/9/9/9/3pK4/3R5 w");
  ASSERT_TRUE(pos->inCheck());
  EXPECT_EQ(evasionTexts(*pos), (std::vector<std::string>{"d0d1", "e1e2", "e1d1", "e1f1", "e1e0"}));
}

TEST(Evasions, TwoKnightsThroughOneLeg) {
  auto pos = loadedPosition("4k4/2N6/3N5/9/9/9/9/9/9/3K5 b");
  ASSERT_EQ(pos->lastCheckInfo().checkerCount, 2);
  const auto moves = evasionTexts(*pos);
  for (const std::string& m : moves) EXPECT_EQ(m.substr(0, 2), "e9") << m;
  // With a piece that can reach the shared leg, that block is listed first.
  auto block = loadedPosition("4k4/2N5r/3N5/9/9/9/9/9/9/3K5 b");
  const auto withBlock = evasionTexts(*block);
  ASSERT_FALSE(withBlock.empty());
  EXPECT_EQ(withBlock.front(), "i8d8");
  for (std::size_t i = 1; i < withBlock.size(); ++i) EXPECT_EQ(withBlock[i].substr(0, 2), "e9");
}

TEST(Evasions, CannonOverAnOwnScreen) {
  // The black rook screens the red cannon: its moves off the file answer the check, its moves
  // along the file do not, and taking the cannon does.
  auto pos = loadedPosition("4k4/9/4r4/9/9/9/9/4C4/9/3K5 b");
  const auto moves = evasionTexts(*pos);
  auto listed = [&](const char* m) { return std::find(moves.begin(), moves.end(), m) != moves.end(); };
  for (const char* m : {"e7e2", "e7a7", "e7i7", "e7d7"}) EXPECT_TRUE(listed(m)) << m;
  for (const char* m : {"e7e8", "e7e5", "e7e3"}) EXPECT_FALSE(listed(m)) << m;
  // A knight screen leaves by every step.
  auto knight = loadedPosition("4k4/9/4n4/9/9/9/9/4C4/9/3K5 b");
  const auto knightMoves = evasionTexts(*knight);
  for (const char* m : {"e7d5", "e7f5", "e7c8", "e7g8", "e7c6", "e7g6", "e7d9"}) {
    EXPECT_NE(std::find(knightMoves.begin(), knightMoves.end(), m), knightMoves.end()) << m;
  }
}

TEST(Evasions, CannonScreenedByACannon) {
  // Interposing between the screening cannon and the king would let that cannon give check.
  auto pos = loadedPosition("4k4/r8/9/4C4/9/r8/9/4C4/9/3K5 b");
  const auto moves = evasionTexts(*pos);
  EXPECT_NE(std::find(moves.begin(), moves.end(), "a4e4"), moves.end());  // between checker and screen
  EXPECT_EQ(std::find(moves.begin(), moves.end(), "a8e8"), moves.end());
}

TEST(Evasions, NoCheckerNoEntries) {
  auto pos = loadedPosition(StartFen);
  MoveEntry list[MaxMoveEntries];
  EXPECT_EQ(generateEvasions(*pos, list, pos->lastCheckInfo()), 0);
}

TEST(Generators, CrowdedPositionStaysWithinTheBound) {
  // Every red piece on the board and free to move, the black king alone.
  auto pos = loadedPosition("3k5/9/2PPP1PP1/9/R1N3N1R/C7C/9/4B4/4A4/2BAK4 w");
  MoveEntry list[MaxMoveEntries];
  int n = generateCaptures(*pos, list);
  n += generateQuietMoves(*pos, list + n);
  EXPECT_GT(n, 50);
  EXPECT_LE(n, MaxGeneratedMoves);
}

}  // namespace
}  // namespace zem
