#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "board/movegen.h"
#include "board/position.h"
#include "selfplay/training_record.h"
#include "tests/selfplay/selfplay_fixture.h"

namespace zem::selfplay {
namespace {

using RecordTest = zem::testing::SelfPlayTest;

std::string BoardAndSide(const std::string& fen) { return fen.substr(0, fen.find(' ', fen.find(' ') + 1)); }

// Positions of random games, captures included, so that boards with every piece count occur.
TEST_F(RecordTest, EveryPositionOfRandomGamesPacksAndUnpacksToItself) {
  std::mt19937_64 random(5);
  auto position = std::make_unique<Position>();
  int checked = 0;
  for (int game = 0; game < 40; ++game) {
    position->loadFen(StartFen);
    for (int ply = 0; ply < 150; ++ply) {
      const i32 score = static_cast<i32>(random() % 4001) - 2000;
      const i8 result = static_cast<i8>(static_cast<int>(random() % 3) - 1);
      const TrainingPosition t = TrainingPositionOf(*position, score, static_cast<u16>(ply * 3), result);
      TrainingPosition back;
      ASSERT_TRUE(Unpack(Pack(t), back));
      ASSERT_EQ(back, t);
      EXPECT_EQ(back.score, score);
      EXPECT_EQ(back.ply, ply * 3);
      EXPECT_EQ(back.redResult, result);
      // The record's board is the position's board.
      ASSERT_EQ(BoardAndSide(FenOf(back)), BoardAndSide(fenOf(*position))) << fenOf(*position);
      ++checked;

      MoveEntry list[MaxMoveEntries];
      int count = generateCaptures(*position, list);
      count += generateQuietMoves(*position, list + count);
      bool moved = false;
      for (int tries = 0; tries < 20 && count > 0 && !moved; ++tries) {
        moved = position->makeMove(list[random() % static_cast<u64>(count)].move);
      }
      if (!moved || position->historyCount > 400) break;
    }
  }
  EXPECT_GT(checked, 1000);
}

TEST_F(RecordTest, TheStartPositionHasTheDocumentedBytes) {
  auto position = std::make_unique<Position>();
  position->loadFen(StartFen);
  const PackedRecord r = Pack(TrainingPositionOf(*position, -2, 300, 1));
  // Red's back rank a0..i0 is squares 0..8; the cannons b2, h2 are squares 19 and 25.
  EXPECT_EQ(r.bytes[0], 0xff);
  EXPECT_EQ(r.bytes[1], 0x01);
  EXPECT_EQ(r.bytes[2], 0x08);  // square 19 is bit 3 of byte 2
  // Square 25, then the pawns on a3, c3 and e3 (27, 29, 31).
  EXPECT_EQ(r.bytes[3], 0x02 | 0x08 | 0x20 | 0x80);
  // Squares 88 and 89 set, bit 90 (side) clear, bits 91..92 hold 2 (red won).
  EXPECT_EQ(r.bytes[11], 0x03 | (0x02 << 3));
  // The first pieces in square order: red chariot (4), horse (3), elephant (2), advisor (1), king (0).
  EXPECT_EQ(r.bytes[12], 0x34);
  EXPECT_EQ(r.bytes[13], 0x12);
  EXPECT_EQ(r.bytes[14] & 15, 0x0);
  // The last piece, black's chariot on i9, is nibble 31: colour 8 + kind 4.
  EXPECT_EQ(r.bytes[27] >> 4, 0xc);
  EXPECT_EQ(r.bytes[28], 0xfe);
  EXPECT_EQ(r.bytes[29], 0xff);
  EXPECT_EQ(r.bytes[30], 300 & 255);
  EXPECT_EQ(r.bytes[31], 300 >> 8);
}

TEST_F(RecordTest, BytesThatAreNoRecordAreRefused) {
  auto position = std::make_unique<Position>();
  position->loadFen(StartFen);
  const PackedRecord good = Pack(TrainingPositionOf(*position, 0, 0, 0));
  struct Case {
    const char* what;
    int byte;
    u8 orMask;
  };
  const Case cases[] = {
      {"a 33rd occupied square", 5, 0x01},      // square 40 is empty at the start
      {"a nibble of no piece kind", 12, 0x07},  // kind 7
      {"a result of 3", 11, 0x18},
      {"a spare bit", 11, 0x20},
  };
  for (const Case& c : cases) {
    PackedRecord bad = good;
    bad.bytes[static_cast<std::size_t>(c.byte)] |= c.orMask;
    TrainingPosition t;
    EXPECT_FALSE(Unpack(bad, t)) << c.what;
  }
  // A nibble after the last piece must be zero.
  auto sparse = std::make_unique<Position>();
  sparse->loadFen("4k4/9/9/9/9/9/9/9/9/4K4 w - - 0 1");
  PackedRecord two = Pack(TrainingPositionOf(*sparse, 0, 0, 0));
  two.bytes[13] = 0x05;
  TrainingPosition t;
  EXPECT_FALSE(Unpack(two, t));
}

}  // namespace
}  // namespace zem::selfplay
