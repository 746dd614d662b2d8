/*
 * Fills the global arrays behind bit counts, hash values, line slides, step moves and material
 * bits. No fill reads an array that another one writes, so their order is free. Move lists that
 * receive no target still end correctly, because the arrays have static storage and start as
 * zeros. buildTables runs the whole set from one static initializer, and it has to be called
 * before any of these arrays is read.
 */
#include "board/tables.h"

#include <unordered_set>

#include "board/isaac.h"

namespace zem {

namespace {

void buildBitCounts() {
  for (i32 n = 0; n < 65536; ++n) bitCount[n] = static_cast<u8>(__builtin_popcount(n));
}

// 14336 distinct values from a private zero-seeded ISAAC-64, in draw order.
void buildZobristValues() {
  RandomPair pair;
  pair.seedZero();
  std::unordered_set<u64> seen;
  seen.reserve(ZobristValueCount * 2);
  i32 count = 0;
  while (count < ZobristValueCount) {
    const u64 v = pair.next64();
    // A repeated draw takes no slot, so the loop goes on until every entry is filled and no two
    // entries are equal.
    if (seen.insert(v).second) zobristValues[count++] = v;
  }
}

void buildSquareBits() {
  for (i32 s = 0; s < 256; ++s) {
    // The rank word is indexed by file and the file word by rank: square 0x35 (rank 3, file 5)
    // gets rank bit 4 and file bit 1. Squares off the board get 0, which also avoids a negative
    // shift.
    squareRankBit[s] = inBoard[s] ? static_cast<u16>(1u << (fileOf(s) - 3)) : 0;
    squareFileBit[s] = inBoard[s] ? static_cast<u16>(1u << (rankOf(s) - 3)) : 0;
  }
}

// One square of a line of `length` squares with occupancy `occupied`; coordinate k of the line
// is written as k * scale + 3 * scale (a file number, or rank * 16).
void buildSlideEntry(i32 index, i32 occupied, i32 length, i32 scale, SlideSquares& squares, SlideMasks& masks) {
  // Index 2 gives 5 on a rank and 80 (rank 5 * 16) on a file. Every field starts with this value,
  // so a field the scan never sets reads as "no such square".
  const u8 own = static_cast<u8>((index + 3) * scale);
  squares = {own, own, own, own, own, own, own, own};
  masks = {0, 0, 0, 0};
  for (i32 dir = 0; dir < 2; ++dir) {
    const i32 step = dir == 0 ? 1 : -1;
    u8& farEmpty = dir == 0 ? squares.farEmptyPlus : squares.farEmptyMinus;
    u8* occupiedFields[3] = {dir == 0 ? &squares.firstPlus : &squares.firstMinus,
                             dir == 0 ? &squares.secondPlus : &squares.secondMinus,
                             dir == 0 ? &squares.thirdPlus : &squares.thirdMinus};
    u16* occupiedMasks[3] = {&masks.rookCaptureMask, &masks.cannonCaptureMask, &masks.thirdMask};
    i32 found = 0;
    // The scan starts beside the square, so the square's own occupancy bit has no effect. With
    // length 9, index 4 and bits 6 and 7 occupied, the plus direction at scale 1 gives
    // farEmptyPlus 8, firstPlus 9 and secondPlus 10; the empty k = 8 lies behind a piece and is
    // not a quiet target.
    for (i32 k = index + step; k >= 0 && k < length && found < 3; k += step) {
      const u8 coordinate = static_cast<u8>((k + 3) * scale);
      if (!(occupied & (1 << k))) {
        if (found == 0) {
          farEmpty = coordinate;
          masks.quietMask |= static_cast<u16>(1u << k);
        }
        continue;
      }
      *occupiedFields[found] = coordinate;
      *occupiedMasks[found] |= static_cast<u16>(1u << k);
      ++found;
    }
  }
}

void buildSlideTables() {
  for (i32 i = 0; i < 9; ++i) {
    for (i32 p = 0; p < 512; ++p) buildSlideEntry(i, p, 9, 1, rankSlide[i][p], rankSlideMask[i][p]);
  }
  for (i32 i = 0; i < 10; ++i) {
    for (i32 p = 0; p < 1024; ++p) {
      buildSlideEntry(i, p, 10, 16, fileSlide[i][p], fileSlideMask[i][p]);
    }
  }
}

// Appends targets to a zero-terminated list.
template <i32 N>
void appendTarget(u8 (&list)[N], i32& count, Square target) {
  // The terminator is written after each target, so N must exceed the longest list by at least
  // one: a pawn's three targets fill its four bytes exactly.
  list[count++] = target;
  list[count] = 0;
}

void buildMoveLists() {
  for (i32 s = 0; s < 256; ++s) {
    if (!inBoard[s]) continue;
    i32 n = 0;
    for (i32 d : kingSteps) {
      // Playing squares run from 51 to 203, so king and advisor steps of at most 17 stay inside
      // the 256 entries without a range check.
      if (inPalace[s + d]) appendTarget(kingMoves[s], n, s + d);
    }
    n = 0;
    for (i32 d : advisorSteps) {
      if (inPalace[s + d]) appendTarget(advisorMoves[s], n, s + d);
    }
    n = 0;
    for (i32 d : bishopSteps) {
      const i32 t = s + d;
      // Bit 7 differs between the two halves, so the XOR rejects a step that would cross the
      // river.
      if (t >= 0 && t < 256 && inBoard[t] && ((t ^ s) & 0x80) == 0) {
        // The eye is the midpoint of the step: from 0x35 to 0x53 it is 0x44. It is stored before
        // appendTarget advances n, so that eye and target share an index.
        bishopEyes[s][n] = static_cast<u8>((s + t) / 2);
        appendTarget(bishopMoves[s], n, t);
      }
    }
    n = 0;
    for (i32 d : knightSteps) {
      const i32 t = s + d;
      if (t >= 0 && t < 256 && inBoard[t]) {
        // The leg depends on the long side of the jump: step 18 (one rank, two files) has its leg
        // at +1, step 33 at +16. As with the eyes, it must be stored before n advances.
        knightLegs[s][n] = static_cast<u8>(s + knightLegOffset(d));
        appendTarget(knightMoves[s], n, t);
      }
    }
    for (Side side = Black; side <= Red; ++side) {
      n = 0;
      const i32 forward = s + forwardStep(side);
      if (forward >= 0 && forward < 256 && inBoard[forward]) appendTarget(pawnMoves[side][s], n, forward);
      // On the farthest rank the forward step is off the board, so only these sideways steps
      // remain.
      if (isAcrossRiver(s, side)) {
        if (inBoard[s - 1]) appendTarget(pawnMoves[side][s], n, s - 1);
        if (inBoard[s + 1]) appendTarget(pawnMoves[side][s], n, s + 1);
      }
    }
  }
}

// Each piece of a side owns distinct bits of its material word; a pawn's bit moves among four
// groups as it advances, so material tests can tell advanced pawns apart.
void buildPieceBitIndex() {
  // Numbers below 16 have side -1, which would index pawnZone out of range.
  for (i32 p = 16; p < 48; ++p) {
    const i32 i = p & 15;
    const Side side = pieceSideOf[p];
    for (i32 s = 0; s < 256; ++s) {
      i32 bit;
      if (i < KnightBase) {
        const i32 zone = pawnZone[side][s];
        // Pawn 2 has bit 7 at home, then 17, 12 and 2 as it advances. The four groups fill bits 0
        // to 19, clear of the other pieces' bits from 20 up.
        bit = zone == 9 ? i : zone == 8 ? i + 10 : zone == 7 ? i + 15 : i + 5;
      } else if (i < AdvisorBase) {
        bit = i + 15;  // knights 20, 21; cannons 22, 23; rooks 24, 25
      } else if (i < BishopBase) {
        bit = i + 17;  // advisors 28, 29
      } else if (i < KingIndex) {
        bit = i + 13;  // bishops 26, 27
      } else {
        bit = 30;
      }
      pieceBitIndex[p][s] = static_cast<u8>(bit);
    }
  }
}

}  // namespace

bool buildTables() {
  // C++ runs this initializer once and makes concurrent callers wait for it, so no caller returns
  // while the arrays are half filled.
  static const bool built = [] {
    buildBitCounts();
    buildZobristValues();
    buildSquareBits();
    buildSlideTables();
    buildMoveLists();
    buildPieceBitIndex();
    return true;
  }();
  return built;
}

}  // namespace zem
