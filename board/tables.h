#pragma once

// Precomputed tables of the mailbox board: constant step and span tables, the tables that
// buildTables() computes once per process (slide tables, move lists, material bits) and the
// 14336 Zobrist values with the key and lock views onto them.

#include <array>

#include "board/types.h"
#include "support/int_types.h"

namespace zem {

// ---- Constant tables -------------------------------------------------------------------

namespace detail {

// A table indexed by a square difference -256..255, stored with an offset of 256.
using DiffTable = std::array<i8, 512>;

constexpr DiffTable buildMoveSpan() {
  DiffTable t{};
  for (i32 d : {-16, -1, 1, 16}) t[256 + d] = 1;
  for (i32 d : {-17, -15, 15, 17}) t[256 + d] = 2;
  for (i32 d : {-34, -30, 30, 34}) t[256 + d] = 3;
  return t;
}

constexpr DiffTable buildKnightLegOffset() {
  DiffTable t{};
  t[256 - 33] = -16;
  t[256 - 31] = -16;
  t[256 - 18] = -1;
  t[256 - 14] = 1;
  t[256 + 14] = -1;
  t[256 + 18] = 1;
  t[256 + 31] = 16;
  t[256 + 33] = 16;
  return t;
}

constexpr DiffTable buildLineStep() {
  DiffTable t{};
  for (i32 k = 1; k <= 9; ++k) {
    t[256 - 16 * k] = -16;
    t[256 + 16 * k] = 16;
  }
  for (i32 k = 1; k <= 8; ++k) {
    t[256 - k] = -1;
    t[256 + k] = 1;
  }
  return t;
}

constexpr DiffTable moveSpanTable = buildMoveSpan();
constexpr DiffTable knightLegOffsetTable = buildKnightLegOffset();
constexpr DiffTable lineStepTable = buildLineStep();

}  // namespace detail

// 1 king step, 2 advisor step, 3 bishop step, 0 otherwise; diff = to - from.
constexpr i32 moveSpan(i32 diff) { return detail::moveSpanTable[256 + diff]; }
// Offset of the leg square from the knight for a knight step diff = target - knight, 0 if none.
constexpr i32 knightLegOffset(i32 diff) { return detail::knightLegOffsetTable[256 + diff]; }
// Unit step along a shared rank (+-1) or file (+-16) for diff = to - from, 0 if not on a line.
constexpr i32 lineStep(i32 diff) { return detail::lineStepTable[256 + diff]; }

constexpr i32 knightSteps[8] = {-33, -31, -18, -14, 14, 18, 31, 33};
constexpr i32 kingSteps[4] = {-16, -1, 1, 16};
constexpr i32 advisorSteps[4] = {-17, -15, 15, 17};
constexpr i32 bishopSteps[4] = {-34, -30, 30, 34};

// By side and square: 0 in the side's own half and off the board; across the river 7 on the
// first three ranks, 8 on the rank before the opponent's back rank, 9 on that back rank.
constexpr std::array<std::array<i32, 256>, 2> pawnZone = [] {
  std::array<std::array<i32, 256>, 2> t{};
  for (i32 s = 0; s < 256; ++s) {
    if (!inBoard[s]) continue;
    const i32 r = rankOf(s);
    t[0][s] = r >= 8 && r <= 10 ? 7 : r == 11 ? 8 : r == 12 ? 9 : 0;
    t[1][s] = r >= 5 && r <= 7 ? 7 : r == 4 ? 8 : r == 3 ? 9 : 0;
  }
  return t;
}();

// Capture-ordering value by piece number: pawn 2, knight 3, cannon 3, rook 4, advisor 2,
// bishop 2, king 5; 0 for numbers below 16.
constexpr std::array<u8, 48> PieceValue = [] {
  constexpr u8 byType[7] = {2, 3, 3, 4, 2, 2, 5};
  std::array<u8, 48> t{};
  for (i32 p = 16; p < 48; ++p) t[p] = byType[pieceTypeOf[p]];
  return t;
}();

// ---- Computed tables ---------------------------------------------------------------------

// For one square of a rank or file and one occupancy of that line. Each byte is a coordinate
// along the line (a file 3..11 for ranks, rank * 16 for files); the square's own coordinate
// means "no such square". Plus is increasing file, or increasing rank (towards red).
struct SlideSquares {
  u8 farEmptyPlus;
  u8 farEmptyMinus;
  u8 firstPlus;
  u8 firstMinus;
  u8 secondPlus;
  u8 secondMinus;
  u8 thirdPlus;
  u8 thirdMinus;
};

// The same as bit masks along the line (bit k = file k + 3, or rank k + 3).
struct SlideMasks {
  u16 quietMask;
  u16 rookCaptureMask;
  u16 cannonCaptureMask;
  u16 thirdMask;
};

constexpr i32 ZobristValueCount = 14336;

// Written once by buildTables(), read-only afterwards.
inline u8 bitCount[65536];
inline u16 squareRankBit[256];
inline u16 squareFileBit[256];
inline SlideSquares rankSlide[9][512];
inline SlideSquares fileSlide[10][1024];
inline SlideMasks rankSlideMask[9][512];
inline SlideMasks fileSlideMask[10][1024];
inline u8 kingMoves[256][8];
inline u8 advisorMoves[256][8];
inline u8 bishopMoves[256][8];
inline u8 bishopEyes[256][4];
inline u8 knightMoves[256][12];
inline u8 knightLegs[256][8];
inline u8 pawnMoves[2][256][4];
inline u64 zobristValues[ZobristValueCount];
inline u8 pieceBitIndex[48][256];

// Builds every computed table (the first call does the work, later calls return at once).
bool buildTables();

// Views onto zobristValues: index 0 side key, 1 + kind * 256 + square piece keys, 3585/3586 the
// side lock, 3587 + 2 * (kind * 256 + square) and the next value the piece locks.
inline u64 sideKey() { return zobristValues[0]; }
inline u64 pieceKey(PieceKind kind, Square square) { return zobristValues[1 + kind * 256 + square]; }
inline u64 sideLock(i32 word) { return zobristValues[3585 + word]; }
inline u64 pieceLock(PieceKind kind, Square square, i32 word) {
  return zobristValues[3587 + 2 * (kind * 256 + square) + word];
}

// Slide entries of a square for its rank and its file, given the current occupancy masks.
inline const SlideSquares& rankSlideOf(Square square, u16 rankOccupancy) {
  return rankSlide[fileOf(square) - 3][rankOccupancy];
}
inline const SlideSquares& fileSlideOf(Square square, u16 fileOccupancy) {
  return fileSlide[rankOf(square) - 3][fileOccupancy];
}
// The square a slide byte names: a file on the square's rank, or rank * 16 on its file. The
// square's own coordinate names the square itself.
constexpr Square onRank(Square square, u8 file) { return static_cast<Square>((square & 0xF0) + file); }
constexpr Square onFile(Square square, u8 rankBase) { return static_cast<Square>(rankBase + fileOf(square)); }

inline const SlideMasks& rankMaskOf(Square square, u16 rankOccupancy) {
  return rankSlideMask[fileOf(square) - 3][rankOccupancy];
}
inline const SlideMasks& fileMaskOf(Square square, u16 fileOccupancy) {
  return fileSlideMask[rankOf(square) - 3][fileOccupancy];
}

}  // namespace zem
