#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "board/perft.h"
#include "board/position.h"
#include "board/tables.h"
#include "tests/board/board_test_support.h"

namespace zem {
namespace {

using testing::isConsistent;
using testing::loadedPosition;

int pieceCount(const Position& pos) {
  int n = 0;
  for (int p = 16; p < 48; ++p) n += pos.pieceSquare[p] != 0;
  return n;
}

TEST(Fen, StartPosition) {
  auto pos = loadedPosition(StartFen);
  EXPECT_EQ(pos->historyCount, 1u);
  EXPECT_EQ(pos->searchPly, 0u);
  EXPECT_EQ(pos->sideToMove, 1u);
  EXPECT_EQ(pieceCount(*pos), 32);
  EXPECT_EQ(pos->rankBits[3], 511);
  EXPECT_EQ(pos->rankBits[12], 511);
  EXPECT_EQ(pos->rankBits[4], 0);
  EXPECT_EQ(pos->key, 0x7E058E56687D1307ull);
  EXPECT_EQ(pos->lock[0], 0x8522F674C9B8717Aull);
  EXPECT_EQ(pos->lock[1], 0x0FC48E6331B9094Eull);
  EXPECT_EQ(pos->history[0].status, StatusNone);
  EXPECT_TRUE(isConsistent(*pos));
  EXPECT_EQ(fenOf(*pos), StartFen);
  // Piece numbers are handed out per kind from the first number of the kind.
  EXPECT_EQ(pos->board[squareAt(12, 3)], 41);
  EXPECT_EQ(pos->board[squareAt(12, 11)], 42);
  EXPECT_EQ(pos->board[squareAt(3, 7)], 31);
  EXPECT_EQ(pos->board[squareAt(6, 3)], 16);
}

TEST(Fen, ANewPositionIsTheStartPosition) {
  auto pos = std::make_unique<Position>();
  EXPECT_EQ(pos->key, 0x7E058E56687D1307ull);
  EXPECT_EQ(fenOf(*pos), StartFen);
}

TEST(Fen, AlternativeLettersGiveTheSamePosition) {
  auto a = loadedPosition(StartFen);
  auto b = loadedPosition("rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w");
  EXPECT_EQ(a->key, b->key);
  EXPECT_EQ(0, std::memcmp(a->board, b->board, sizeof a->board));
}

TEST(Fen, EmptyTextGivesAnEmptyBoard) {
  auto pos = loadedPosition("");
  EXPECT_EQ(pieceCount(*pos), 0);
  EXPECT_EQ(pos->sideToMove, 1u);
  EXPECT_EQ(pos->historyCount, 1u);
  EXPECT_EQ(pos->key, 0u);
  EXPECT_TRUE(isConsistent(*pos));
}

struct DroppedCase {
  const char* fen;
  int pieces;
  int square;  // a square that must still get its piece
  int piece;
};

class FenDrops : public ::testing::TestWithParam<DroppedCase> {};

TEST_P(FenDrops, SurplusAndMisplacedPiecesAreDroppedAndTheFileAdvances) {
  auto pos = loadedPosition(GetParam().fen);
  EXPECT_EQ(pieceCount(*pos), GetParam().pieces);
  EXPECT_EQ(pos->board[GetParam().square], GetParam().piece);
  EXPECT_TRUE(isConsistent(*pos));
}

INSTANTIATE_TEST_SUITE_P(Cases, FenDrops,
                         ::testing::Values(
                             // A sixth red pawn: dropped, the rook after it still lands on file i.
                             DroppedCase{"4k4/9/9/PPP1PPP1R/9/9/9/9/9/4K4 w", 8, squareAt(6, 11), 41},
                             // A third red rook and a second red king on the back rank.
                             DroppedCase{"4k4/9/9/9/9/9/9/9/9/RRRK1K2N w", 5, squareAt(12, 11), 37},
                             // An advisor off its points, a pawn on its own back rank.
                             DroppedCase{"4k4/9/9/9/9/9/9/9/9/A2PK3N w", 3, squareAt(12, 11), 37},
                             // Row "9p" puts the pawn on the last file, "p9" on the first.
                             DroppedCase{"4k4/9/9/9/9/9p/9/9/9/4K4 w", 3, squareAt(8, 11), 16},
                             DroppedCase{"4k4/9/9/9/9/p9/9/9/9/4K4 w", 3, squareAt(8, 3), 16},
                             // Past the last file letters are ignored, and a digit brings the file back only to the
                             // last file, which cannot be filled twice.
                             DroppedCase{"4k4/9/9/9/9/91pp/9/9/9/4K4 w", 3, squareAt(8, 11), 16},
                             DroppedCase{"4k4/9/9/9/9/9p1p/9/9/9/4K4 w", 3, squareAt(8, 11), 16},
                             // Garbage characters are skipped without advancing the file.
                             DroppedCase{"4k4/9/9/9/9/x?Z2R5/9/9/9/4K4 w", 3, squareAt(8, 5), 41},
                             // Rows beyond the tenth are not read.
                             DroppedCase{"4k4/9/9/9/9/9/9/9/9/4K4/R8/R8 w", 2, squareAt(12, 7), 47}));

// Each text that loadFen would not take as written, with the first reason; "" when it would.
TEST(Fen, FaultsNameTheFirstPieceNotPlacedOrFacingKings) {
  const std::pair<const char*, const char*> cases[] = {
      {"4k4/9/9/PPP1PPP1R/9/9/9/9/9/4K4 w", "'P' on g6 is one more than a side has"},
      {"4k4/9/9/9/9/9/9/9/9/RRRK1K2N w", "'R' on c0 is one more than a side has"},
      {"4k4/9/9/9/9/9/9/9/9/A2PK3N w", "'A' on a0 stands where it can never be"},
      {"3k5/9/9/9/9/9/9/9/9/4K1A2 w", "'A' on g0 stands where it can never be"},
      {"3k5/9/9/9/9/9/9/9/9/3KB4 w", "'B' on e0 stands where it can never be"},
      {"3k5/9/9/9/9/9/9/9/4K4/9 w", ""},
      {"3k5/9/9/9/9/9/9/9/K8/9 w", "'K' on a1 stands where it can never be"},
      {"3k5/9/9/9/9/9/1P7/9/9/4K4 w", "'P' on b3 stands where it can never be"},
      {"3k5/9/9/9/9/9/P8/9/9/4K4 w", ""},
      {"4k4/9/9/9/9/91pp/9/9/9/4K4 w", "rank 4 has more than nine squares"},
      {"4k4/9/9/9/9/9p1p/9/9/9/4K4 w", "rank 4 has more than nine squares"},
      {"4k4/9/9/9/9/x?Z2R5/9/9/9/4K4 w", "'x' is no piece letter"},
      // The kings face each other: whoever moves could take the other king.
      {"4k4/9/9/9/9/9/9/9/9/4K4 w", "the kings face each other on file e"},
      {"5k3/9/9/9/9/9/9/9/9/5K3 b", "the kings face each other on file f"},
      {"4k4/9/9/9/4P4/9/9/9/9/4K4 w", ""},
      {"4k4/9/9/9/9/9/9/9/9/3K5 w", ""},
      // Missing kings and absent rows are the search's business, not the reader's.
      {"", ""},
      {"9/9/9/9/9/9/9/9/9/R3K4 w", ""},
      {StartFen.data(), ""},
      {"rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w", ""},
  };
  for (const auto& [fen, fault] : cases) {
    EXPECT_EQ(fenFault(std::string_view(fen)), fault) << fen;
    const std::string text(fen);
    EXPECT_EQ(fenFault(std::u16string(text.begin(), text.end())), fault) << fen;
  }
}

// Every position that play reaches is taken: a long random game from the start position.
TEST(Fen, PositionsOfAGameHaveNoFault) {
  auto pos = loadedPosition(StartFen);
  u32 x = 2026;
  for (int ply = 0; ply < 300; ++ply) {
    ASSERT_EQ(fenFault(fenOf(*pos)), "") << fenOf(*pos);
    Move moves[MaxMoveEntries];
    const int count = generateLegalMoves(*pos, moves);
    if (count == 0 || pos->historyCount + 1 >= static_cast<u32>(MaxHistory)) break;
    x = x * 1103515245u + 12345u;
    ASSERT_TRUE(pos->makeMove(moves[(x >> 16) % static_cast<u32>(count)]));
  }
}

TEST(Fen, SideField) {
  const std::string board = "4k4/9/9/9/9/9/9/9/9/4K4";
  auto red = loadedPosition(board + " w");
  auto other = loadedPosition(board + " r");
  auto none = loadedPosition(board);
  auto black = loadedPosition(board + " b - - 0 1");
  EXPECT_EQ(red->sideToMove, 1u);
  EXPECT_EQ(other->sideToMove, 1u);
  EXPECT_EQ(none->sideToMove, 1u);
  EXPECT_EQ(black->sideToMove, 0u);
  EXPECT_EQ(black->key, red->key ^ sideKey());
  EXPECT_EQ(black->lock[0], red->lock[0] ^ sideLock(0));
  EXPECT_TRUE(isConsistent(*black));
}

TEST(Fen, CheckAtTheRootIsRecorded) {
  auto pos = loadedPosition("4k4/9/9/9/9/9/9/9/9/4K4 w");
  EXPECT_EQ(pos->history[0].status, StatusCheck);  // kings face each other
  auto rook = loadedPosition("3k5/9/9/9/9/9/9/9/9/3RK4 b");
  EXPECT_EQ(rook->history[0].status, StatusCheck);
  EXPECT_EQ(rook->lastCheckInfo().checkerCount, 1);
  EXPECT_EQ(rook->lastCheckInfo().checkers[0], squareAt(12, 6));
}

TEST(Fen, LoadingClearsTheLineAndKeepsTheEvaluationTable) {
  auto pos = loadedPosition(StartFen);
  ASSERT_TRUE(pos->makeMove(textToMove("h2e2")));
  ASSERT_TRUE(pos->makeMove(textToMove("h9g7")));
  pos->sideScore[0] = 77;
  pos->reservedEval[1] = 5;
  pos->loadFen("4k4/9/9/9/9/9/9/9/9/3K5 w");
  EXPECT_EQ(pos->historyCount, 1u);
  EXPECT_EQ(pos->searchPly, 0u);
  EXPECT_EQ(pos->reservedEval[1], 0);
  for (u16 slot : pos->repetitionPly) ASSERT_EQ(slot, 0);
  EXPECT_EQ(pos->sideScore[0], pos->pieceSquareTable[6][squareAt(3, 7)]);
  EXPECT_TRUE(isConsistent(*pos));
}

TEST(Fen, WideTextReadsTheSame) {
  auto narrow = loadedPosition("2b1k4/4a4/9/p8/9/4P4/8p/2rr5/3K5/9 b");
  auto wide = std::make_unique<Position>();
  testing::fillTestValues(*wide);
  wide->loadFen(u"2b1k4/4a4/9/p8/9/4P4/8p/2rr5/3K5/9 b");
  EXPECT_EQ(wide->key, narrow->key);
  // A character beyond one byte is just another unknown character.
  wide->loadFen(u"2b1k4/4a4/9/p\u4e008/9/4P4/8p/2rr5/3K5/9 b");
  EXPECT_EQ(wide->key, narrow->key);
}

TEST(Fen, GarbageAlwaysLeavesAConsistentPosition) {
  u32 x = 99;
  auto pos = loadedPosition("");
  const std::string alphabet = "pabenhcrkPABENHCRK0123456789/ wb-x";
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int length = static_cast<int>(x % 90);
    for (int i = 0; i < length; ++i) {
      x = x * 1664525u + 1013904223u;
      text += alphabet[(x >> 16) % alphabet.size()];
    }
    pos->loadFen(text);
    ASSERT_TRUE(isConsistent(*pos)) << text;
    for (int s = 0; s < 256; ++s) {
      if (!inBoard[s]) {
        ASSERT_EQ(pos->board[s], 0);
      }
    }
  }
}

}  // namespace
}  // namespace zem
