#pragma once

// Shared checks for the board tests: a from-scratch recomputation of every incremental field,
// and a byte comparison of everything make and unmake must restore.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "board/perft.h"
#include "board/position.h"
#include "board/tables.h"

namespace zem::testing {

// A fixed pseudo-random piece-square table, so that sideScore sums are not all zero.
inline void fillTestValues(Position& pos) {
  u32 x = 12345;
  for (auto& row : pos.pieceSquareTable) {
    for (u8& v : row) {
      x = x * 1103515245u + 12345u;
      v = static_cast<u8>(x >> 24);
    }
  }
}

// A heap-held position loaded from FEN with the test piece values.
inline std::unique_ptr<Position> loadedPosition(std::string_view fen) {
  auto pos = std::make_unique<Position>();
  fillTestValues(*pos);
  pos->loadFen(fen);
  return pos;
}

// Every incremental field equals its value computed from the board alone.
inline ::testing::AssertionResult isConsistent(const Position& pos) {
  u64 key = 0;
  u64 lock[2] = {0, 0};
  u32 material[2] = {0, 0};
  u16 rankBits[16] = {};
  u16 fileBits[16] = {};
  i32 score[2] = {0, 0};
  for (int s = 0; s < 256; ++s) {
    const int p = pos.board[s];
    if (p == 0) continue;
    if (!inBoard[s]) return ::testing::AssertionFailure() << "piece off the board at " << s;
    if (p < 16 || p > 47 || pos.pieceSquare[p] != s) {
      return ::testing::AssertionFailure() << "piece " << p << " not at its square " << s;
    }
    const int kind = pieceKindOf[p];
    key ^= pieceKey(kind, s);
    lock[0] ^= pieceLock(kind, s, 0);
    lock[1] ^= pieceLock(kind, s, 1);
    material[pieceSideOf[p]] |= 1u << pieceBitIndex[p][s];
    rankBits[rankOf(s)] |= squareRankBit[s];
    fileBits[fileOf(s)] |= squareFileBit[s];
    score[pieceSideOf[p]] += pos.pieceSquareTable[kind][s];
  }
  for (int p = 16; p < 48; ++p) {
    if (pos.pieceSquare[p] != 0 && pos.board[pos.pieceSquare[p]] != p) {
      return ::testing::AssertionFailure() << "pieceSquare of " << p << " is stale";
    }
  }
  if (pos.sideToMove == Black) {
    key ^= sideKey();
    lock[0] ^= sideLock(0);
    lock[1] ^= sideLock(1);
  }
  if (key != pos.key || lock[0] != pos.lock[0] || lock[1] != pos.lock[1]) {
    return ::testing::AssertionFailure() << "key or lock differs from recomputation in " << fenOf(pos);
  }
  if (material[0] != pos.materialBits[0] || material[1] != pos.materialBits[1]) {
    return ::testing::AssertionFailure() << "material bits differ in " << fenOf(pos);
  }
  if (std::memcmp(rankBits, pos.rankBits, sizeof rankBits) != 0 ||
      std::memcmp(fileBits, pos.fileBits, sizeof fileBits) != 0) {
    return ::testing::AssertionFailure() << "occupancy masks differ in " << fenOf(pos);
  }
  if (score[0] != pos.sideScore[0] || score[1] != pos.sideScore[1]) {
    return ::testing::AssertionFailure() << "side scores differ in " << fenOf(pos);
  }
  if (pos.historyCount < 1 || pos.historyCount > MaxHistory) {
    return ::testing::AssertionFailure() << "historyCount " << pos.historyCount;
  }
  return ::testing::AssertionSuccess();
}

// The bytes of a position that a make followed by an unmake must leave as they were: all but
// the free history and check entries (index historyCount and above), which a make reuses.
inline ::testing::AssertionResult restoredExactly(const Position& before, const Position& after) {
  const auto* a = reinterpret_cast<const unsigned char*>(&before);
  const auto* b = reinterpret_cast<const unsigned char*>(&after);
  const u32 used = before.historyCount;
  struct Range {
    std::size_t begin, end;
    const char* name;
  };
  const Range ranges[] = {
      {0, offsetof(Position, history), "fields before the history"},
      {offsetof(Position, history), offsetof(Position, history) + used * sizeof(HistoryEntry), "used history"},
      {offsetof(Position, checkInfo), offsetof(Position, checkInfo) + used * sizeof(CheckInfo), "used checkInfo"},
      {offsetof(Position, repetitionPly), sizeof(Position), "repetition index and evaluation area"},
  };
  for (const Range& r : ranges) {
    if (std::memcmp(a + r.begin, b + r.begin, r.end - r.begin) != 0) {
      return ::testing::AssertionFailure() << r.name << " not restored in " << fenOf(before);
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace zem::testing
