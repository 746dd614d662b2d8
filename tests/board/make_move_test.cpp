#include <gtest/gtest.h>

#include <vector>

#include "board/position.h"
#include "board/tables.h"
#include "tests/board/board_test_support.h"

namespace zem {
namespace {

using testing::isConsistent;
using testing::loadedPosition;
using testing::restoredExactly;

// Stops at the first move that is refused and leaves the earlier ones on the board, so callers
// assert the result before they look at the position. Both tests are needed: isValidMove accepts a
// move that exposes the mover's own king, and makeMove refuses it.
bool play(Position& pos, std::initializer_list<const char*> moves) {
  for (const char* text : moves) {
    const Move m = textToMove(text);
    if (!pos.isValidMove(m) || !pos.makeMove(m)) return false;
  }
  return true;
}

// The second line is the first with files a to i reversed (c3c4 becomes g3g4, b7c7 becomes h7g7),
// yet the keys differ, because a key depends on the actual squares.
TEST(MakeMove, KeysAfterTwoOpeningLines) {
  auto pos = loadedPosition(StartFen);
  ASSERT_TRUE(play(*pos, {"c3c4", "b7c7", "b2e2"}));
  EXPECT_EQ(pos->key, 0xC638FB77C71ABC81ull);
  pos->loadFen(StartFen);
  ASSERT_TRUE(play(*pos, {"g3g4", "h7g7", "h2e2"}));
  EXPECT_EQ(pos->key, 0x224E5653475D5C47ull);
  EXPECT_TRUE(isConsistent(*pos));
  // Loading the position again dropped the first line, so the count is the root entry plus three
  // moves, 4, while searchPly counts the moves alone, 3.
  EXPECT_EQ(pos->historyCount, 4u);
  EXPECT_EQ(pos->searchPly, 3u);
}

TEST(MakeMove, CaptureIsRecordedAndTakenBack) {
  auto pos = loadedPosition(StartFen);
  auto before = loadedPosition(StartFen);
  ASSERT_TRUE(pos->makeMove(textToMove("h2h9")));
  EXPECT_EQ(pos->lastEntry().captured, 22);  // black's second knight
  // Square 0 lies outside the playing area, whose first row and column are 3, so it marks a piece
  // that is off the board.
  EXPECT_EQ(pos->pieceSquare[22], 0);
  EXPECT_TRUE(isConsistent(*pos));
  pos->unmakeMove();
  EXPECT_TRUE(restoredExactly(*before, *pos));
}

TEST(MakeMove, SelfCheckIsRefusedAndChangesNothing) {
  // The rook between the kings may not leave the file.
  auto pos = loadedPosition("4k4/9/9/9/4R4/9/9/9/9/4K4 w");
  auto before = loadedPosition("4k4/9/9/9/4R4/9/9/9/9/4K4 w");
  const Move away = textToMove("e5d5");
  // isValidMove looks at how the rook moves, not at the kings it uncovers, so it still says yes
  // here.
  ASSERT_TRUE(pos->isValidMove(away));
  EXPECT_FALSE(pos->keepsKingSafe(away));
  EXPECT_FALSE(pos->makeMove(away));
  EXPECT_TRUE(restoredExactly(*before, *pos));
  EXPECT_TRUE(pos->makeMove(textToMove("e5e6")));
  pos->unmakeMove();
  // Without the test the move is made, and taken back exactly.
  EXPECT_TRUE(pos->makeMoveUnchecked(away));
  // The unchecked make adds an entry to the root's even though it leaves the king exposed, so it
  // needs an unmake like any other move.
  EXPECT_EQ(pos->historyCount, 2u);
  EXPECT_TRUE(isConsistent(*pos));
  pos->unmakeMove();
  EXPECT_TRUE(restoredExactly(*before, *pos));
}

TEST(MakeMove, CheckStatusAndCheckers) {
  auto pos = loadedPosition("3k5/9/9/9/9/9/9/9/4R4/4K4 w");
  ASSERT_TRUE(play(*pos, {"e1d1"}));
  EXPECT_EQ(pos->lastEntry().status, StatusCheck);
  EXPECT_TRUE(pos->inCheck());
  ASSERT_EQ(pos->lastCheckInfo().checkerCount, 1);
  // Rank 1 is row 12 - 1 = 11 and file d is column 3 + 3 = 6, so this is d1, where the rook has
  // just landed.
  EXPECT_EQ(pos->lastCheckInfo().checkers[0], squareAt(11, 6));
  // A discovered check names the discovering rook.
  auto discovered = loadedPosition("3k5/9/9/9/3N5/9/9/9/3R5/4K4 w");
  // From c3 the knight does not attack d9, so the rook it uncovered on d1 is the single checker.
  ASSERT_TRUE(play(*discovered, {"d5c3"}));
  EXPECT_EQ(discovered->lastEntry().status, StatusCheck);
  ASSERT_EQ(discovered->lastCheckInfo().checkerCount, 1);
  EXPECT_EQ(discovered->lastCheckInfo().checkers[0], squareAt(11, 6));
}

// Red and black knights step out and back: four plies that return to the position.
constexpr const char* kShuffle[4] = {"b0c2", "b9c7", "c2b0", "c7b9"};

TEST(MakeMove, FullHistoryRefusesBothMakes) {
  auto pos = loadedPosition(StartFen);
  for (int i = 0; pos->historyCount < MaxHistory; ++i) ASSERT_TRUE(play(*pos, {kShuffle[i % 4]}));
  auto full = std::make_unique<Position>();
  full->copyFrom(*pos);
  const Move next = textToMove(kShuffle[(MaxHistory - 1) % 4]);
  ASSERT_TRUE(pos->isValidMove(next));
  EXPECT_FALSE(pos->makeMove(next));
  EXPECT_FALSE(pos->makeMoveUnchecked(next));
  EXPECT_FALSE(pos->makeNullMove());
  EXPECT_EQ(0,
            std::memcmp(static_cast<const void*>(full.get()), static_cast<const void*>(pos.get()), sizeof(Position)));
}

// The repetition index holds every history index: a position first seen at index 256 and
// positions of a line longer than 256 plies are still found, and taking back every move
// clears every slot.
TEST(MakeMove, RepetitionIndexBeyond256Plies) {
  auto pos = loadedPosition(StartFen);
  for (int i = 0; i < 254; ++i) ASSERT_TRUE(play(*pos, {kShuffle[i % 4]}));
  ASSERT_TRUE(play(*pos, {"a3a4"}));  // history index 255: from here the positions are new
  ASSERT_EQ(pos->historyCount, 256u);
  const u64 fresh = pos->key;
  ASSERT_TRUE(play(*pos, {"c7b9"}));
  // The slot holds the history count at the moment c7b9 was made from that position. 256 does not
  // fit in a byte: it would wrap to 0, which stands for an empty slot.
  EXPECT_EQ(pos->repetitionPly[fresh & (RepetitionSlots - 1)], 256);
  ASSERT_TRUE(play(*pos, {"c2b0", "b9c7", "b0c2"}));
  EXPECT_EQ(pos->key, fresh);
  EXPECT_EQ(pos->repetitionStatus(1), 1);
  // The knights are out and black is to move, so the cycle runs backwards from c7b9. Forty plies
  // are ten full cycles and end on the same position again.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(play(*pos, {kShuffle[3 - i % 4]}));
  EXPECT_EQ(pos->repetitionStatus(1), 1);
  while (pos->historyCount > 1) pos->unmakeMove();
  for (u16 slot : pos->repetitionPly) ASSERT_EQ(slot, 0);
  EXPECT_TRUE(isConsistent(*pos));
}

TEST(MakeMove, NullMoveIsTakenBackExactly) {
  auto pos = loadedPosition(StartFen);
  ASSERT_TRUE(play(*pos, {"h2e2"}));
  auto before = std::make_unique<Position>();
  before->copyFrom(*pos);
  ASSERT_TRUE(pos->makeNullMove());
  EXPECT_EQ(pos->sideToMove, 1u);
  // Passing moves no piece, so the key changes by the side key alone.
  EXPECT_EQ(pos->key, before->key ^ sideKey());
  EXPECT_EQ(pos->lastEntry().move, NoMove);
  EXPECT_TRUE(isConsistent(*pos));
  // A repetition walk stops at the null move.
  ASSERT_TRUE(play(*pos, {"b0c2", "b9c7", "c2b0", "c7b9"}));
  // The four plies lead back to the position just after the null move. That is one earlier
  // occurrence, enough for a count of 1 but not for 2.
  EXPECT_EQ(pos->repetitionStatus(1), 1);
  EXPECT_EQ(pos->repetitionStatus(2), 0);
  for (int i = 0; i < 4; ++i) pos->unmakeMove();
  pos->unmakeNullMove();
  EXPECT_TRUE(restoredExactly(*before, *pos));
}

TEST(MakeMove, CopyIsIndependent) {
  auto source = loadedPosition(StartFen);
  ASSERT_TRUE(play(*source, {"h2e2"}));
  auto snapshot = std::make_unique<Position>();
  snapshot->copyFrom(*source);
  auto copy = std::make_unique<Position>();
  copy->copyFrom(*source);
  ASSERT_TRUE(play(*copy, {"h9g7", "b0c2"}));
  copy->unmakeMove();
  copy->mirrorPosition();
  EXPECT_EQ(0, std::memcmp(static_cast<const void*>(snapshot.get()), static_cast<const void*>(source.get()),
                           sizeof(Position)));
}

TEST(Mirror, StartPositionIsSymmetric) {
  auto pos = loadedPosition(StartFen);
  const u64 key = pos->key;
  const u64 lock0 = pos->lock[0];
  pos->mirrorPosition();
  EXPECT_EQ(pos->key, key);
  EXPECT_EQ(pos->lock[0], lock0);
  EXPECT_TRUE(isConsistent(*pos));
}

TEST(Mirror, MovesAreReplayedMirrored) {
  auto pos = loadedPosition(StartFen);
  ASSERT_TRUE(play(*pos, {"h2e2", "h9g7", "h0g2"}));
  pos->mirrorPosition();
  ASSERT_EQ(pos->historyCount, 4u);
  // Mirroring rewrites the recorded moves as well as the board: file h becomes b, so h2e2 reads
  // b2e2.
  EXPECT_EQ(moveToText(pos->history[1].move), "b2e2");
  EXPECT_EQ(moveToText(pos->history[2].move), "b9c7");
  EXPECT_EQ(moveToText(pos->history[3].move), "b0c2");
  EXPECT_EQ(pos->searchPly, 3u);
  EXPECT_TRUE(isConsistent(*pos));
  auto direct = loadedPosition(StartFen);
  ASSERT_TRUE(play(*direct, {"b2e2", "b9c7", "b0c2"}));
  EXPECT_EQ(pos->key, direct->key);
  // Mirroring twice gives the position back.
  auto twice = loadedPosition("3k5/4a1c1P/3a5/9/2n3p2/4p4/9/3K1Ac2/9/2B2A3 w");
  const u64 key = twice->key;
  twice->mirrorPosition();
  // This position is not symmetric, so one mirror must change the key. Without this check a mirror
  // that did nothing would pass the final comparison.
  EXPECT_NE(twice->key, key);
  twice->mirrorPosition();
  EXPECT_EQ(twice->key, key);
}

struct RepetitionCase {
  // Becomes part of the gtest test name, so it must be unique and hold only letters and digits.
  const char* name;
  const char* fen;
  std::vector<const char*> moves;
  int count;
  // Expected result: 0 for too few repetitions, 1 for a plain one, 3 when the side to move has
  // been checking or chasing throughout, 5 when its opponent has.
  int verdict;
};

class Repetitions : public ::testing::TestWithParam<RepetitionCase> {};

TEST_P(Repetitions, Verdict) {
  auto pos = loadedPosition(GetParam().fen);
  for (const char* text : GetParam().moves) {
    const Move m = textToMove(text);
    ASSERT_TRUE(pos->isValidMove(m) && pos->makeMove(m)) << text;
  }
  EXPECT_EQ(pos->repetitionStatus(GetParam().count), GetParam().verdict);
  // The start of the nearest cycle is found exactly when there is a repetition at all, and the
  // position before its first move is the one now on the board.
  const u32 since = pos->repetitionStart();
  EXPECT_EQ(since != 0, pos->repetitionStatus(1) != 0);
  if (since != 0) {
    EXPECT_EQ((pos->historyCount - since) % 2, 0u);
    EXPECT_EQ(pos->history[since].savedLock[0], pos->lock[0]);
    EXPECT_EQ(pos->history[since].savedLock[1], pos->lock[1]);
  }
}

// A rook checking on ranks 3 and 4 while the king steps between them, and a rook chasing an
// undefended cannon between two files.
constexpr const char* kCheckFen = "9/4k4/R8/9/9/9/9/9/9/3K5 w";
// The rook goes b4a4 to attack the cannon on a7, the cannon steps to b7, and a4b4 attacks it
// again. The fifth ply repeats the position after the first.
constexpr const char* kChaseFen = "4k4/9/c8/9/9/1R7/9/9/9/3K5 w";

INSTANTIATE_TEST_SUITE_P(
    Cases, Repetitions,
    ::testing::Values(
        RepetitionCase{"plain", StartFen.data(), {"b0c2", "b9c7", "c2b0", "c7b9"}, 1, 1},
        RepetitionCase{"notYet", StartFen.data(), {"b0c2", "b9c7", "c2b0"}, 1, 0},
        RepetitionCase{
            "twice", StartFen.data(), {"b0c2", "b9c7", "c2b0", "c7b9", "b0c2", "b9c7", "c2b0", "c7b9"}, 2, 1},
        RepetitionCase{"checkOpponent", kCheckFen, {"a7a8", "e8e9", "a8a9", "e9e8", "a9a8", "e8e9", "a8a9"}, 1, 5},
        RepetitionCase{
            "checkSideToMove", kCheckFen, {"a7a8", "e8e9", "a8a9", "e9e8", "a9a8", "e8e9", "a8a9", "e9e8"}, 1, 3},
        RepetitionCase{"chaseOpponent", kChaseFen, {"b4a4", "a7b7", "a4b4", "b7a7", "b4a4"}, 1, 5},
        RepetitionCase{"chaseSideToMove", kChaseFen, {"b4a4", "a7b7", "a4b4", "b7a7", "b4a4", "a7b7"}, 1, 3},
        // A capture cuts the line: the first repetition after it is found, the one before is not.
        RepetitionCase{"afterCapture", StartFen.data(), {"h2h9", "i9h9", "b0c2", "b9c7", "c2b0", "c7b9"}, 1, 1},
        RepetitionCase{"acrossCapture",
                       StartFen.data(),
                       {"b0c2", "b9c7", "c2b0", "c7b9", "h2h9", "i9h9", "b0c2", "b9c7", "c2b0", "c7b9"},
                       2,
                       0}),
    [](const ::testing::TestParamInfo<RepetitionCase>& param) { return param.param.name; });

}  // namespace
}  // namespace zem
