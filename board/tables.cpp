#include "board/tables.h"

#include <unordered_set>

#include "board/isaac.h"

namespace zem {

namespace {

void buildBitCounts() {
  for (int n = 0; n < 65536; ++n) bitCount[n] = static_cast<u8>(__builtin_popcount(n));
}

// 14336 distinct values from a private zero-seeded ISAAC-64, in draw order.
void buildZobristValues() {
  RandomPair pair;
  pair.seedZero();
  std::unordered_set<u64> seen;
  seen.reserve(ZobristValueCount * 2);
  int count = 0;
  while (count < ZobristValueCount) {
    const u64 v = pair.next64();
    if (seen.insert(v).second) zobristValues[count++] = v;
  }
}

void buildSquareBits() {
  for (int s = 0; s < 256; ++s) {
    squareRankBit[s] = inBoard[s] ? static_cast<u16>(1u << (fileOf(s) - 3)) : 0;
    squareFileBit[s] = inBoard[s] ? static_cast<u16>(1u << (rankOf(s) - 3)) : 0;
  }
}

// One square of a line of `length` squares with occupancy `occupied`; coordinate k of the line
// is written as k * scale + 3 * scale (a file number, or rank * 16).
void buildSlideEntry(int index, int occupied, int length, int scale, SlideSquares& squares,
                     SlideMasks& masks) {
  const u8 own = static_cast<u8>((index + 3) * scale);
  squares = {own, own, own, own, own, own, own, own};
  masks = {0, 0, 0, 0};
  for (int dir = 0; dir < 2; ++dir) {
    const int step = dir == 0 ? 1 : -1;
    u8& farEmpty = dir == 0 ? squares.farEmptyPlus : squares.farEmptyMinus;
    u8* occupiedFields[3] = {dir == 0 ? &squares.firstPlus : &squares.firstMinus,
                             dir == 0 ? &squares.secondPlus : &squares.secondMinus,
                             dir == 0 ? &squares.thirdPlus : &squares.thirdMinus};
    u16* occupiedMasks[3] = {&masks.rookCaptureMask, &masks.cannonCaptureMask, &masks.thirdMask};
    int found = 0;
    for (int k = index + step; k >= 0 && k < length && found < 3; k += step) {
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
  for (int i = 0; i < 9; ++i) {
    for (int p = 0; p < 512; ++p) buildSlideEntry(i, p, 9, 1, rankSlide[i][p], rankSlideMask[i][p]);
  }
  for (int i = 0; i < 10; ++i) {
    for (int p = 0; p < 1024; ++p) {
      buildSlideEntry(i, p, 10, 16, fileSlide[i][p], fileSlideMask[i][p]);
    }
  }
}

// Appends targets to a zero-terminated list.
template <int N>
void appendTarget(u8 (&list)[N], int& count, int target) {
  list[count++] = static_cast<u8>(target);
  list[count] = 0;
}

void buildMoveLists() {
  for (int s = 0; s < 256; ++s) {
    if (!inBoard[s]) continue;
    int n = 0;
    for (int d : kingSteps) {
      if (inPalace[s + d]) appendTarget(kingMoves[s], n, s + d);
    }
    n = 0;
    for (int d : advisorSteps) {
      if (inPalace[s + d]) appendTarget(advisorMoves[s], n, s + d);
    }
    n = 0;
    for (int d : bishopSteps) {
      const int t = s + d;
      if (t >= 0 && t < 256 && inBoard[t] && ((t ^ s) & 0x80) == 0) {
        bishopEyes[s][n] = static_cast<u8>((s + t) / 2);
        appendTarget(bishopMoves[s], n, t);
      }
    }
    n = 0;
    for (int d : knightSteps) {
      const int t = s + d;
      if (t >= 0 && t < 256 && inBoard[t]) {
        knightLegs[s][n] = static_cast<u8>(s + knightLegOffset(d));
        appendTarget(knightMoves[s], n, t);
      }
    }
    for (Side side = Black; side <= Red; ++side) {
      n = 0;
      const int forward = s + forwardStep(side);
      if (forward >= 0 && forward < 256 && inBoard[forward]) appendTarget(pawnMoves[side][s], n, forward);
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
  for (int p = 16; p < 48; ++p) {
    const int i = p & 15;
    const Side side = pieceSideOf[p];
    for (int s = 0; s < 256; ++s) {
      int bit;
      if (i < KnightBase) {
        const int zone = pawnZone[side][s];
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
