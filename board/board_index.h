#pragma once

// The board's 90 points by one index, and the piece types in one order, king first: the
// network's features, the training records and the referee's plain board count them this way.
//
// A point's index is rank * 9 + file, rank 0 being red's back rank and file 0 red's left (file
// a). The kinds king first are 0 king, 1 advisor, 2 elephant, 3 horse, 4 chariot, 5 cannon,
// 6 pawn.

#include <array>

#include "board/types.h"
#include "support/int_types.h"

namespace zem {

constexpr int BoardFiles = 9;
constexpr int BoardRanks = 10;
constexpr int BoardIndexCount = BoardFiles * BoardRanks;

constexpr int BoardIndexAt(int rank, int file) { return rank * BoardFiles + file; }
constexpr int RankOfBoardIndex(int index) { return index / BoardFiles; }
constexpr int FileOfBoardIndex(int index) { return index % BoardFiles; }

// The index of a mailbox square on the playing area, and back.
constexpr int BoardIndexOf(int square) {
  return BoardIndexAt(LastRank - rankOf(static_cast<Square>(square)), fileOf(static_cast<Square>(square)) - FirstFile);
}
constexpr int SquareOfBoardIndex(int index) {
  return squareAt(LastRank - RankOfBoardIndex(index), FirstFile + FileOfBoardIndex(index));
}

constexpr int KingFirstKindCount = 7;

// The kind king first of each of the board's piece types (pawn, knight, cannon, rook, advisor,
// bishop, king).
constexpr std::array<u8, KingFirstKindCount> KingFirstKindOf = {6, 3, 5, 4, 1, 2, 0};

}  // namespace zem
