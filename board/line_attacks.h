#pragma once

// Inline attack building blocks shared by the tests, make and the generators: one table
// look-up per line for rooks, cannons and facing kings, a leg test for knights.

#include "board/position.h"
#include "board/tables.h"

namespace zem {

inline bool sameFile(int a, int b) { return ((a ^ b) & 15) == 0; }
inline bool sameRank(int a, int b) { return ((a ^ b) & 0xF0) == 0; }

// The knight on n attacks k: a knight step whose leg square is empty.
inline bool knightAttacks(const Position& pos, int n, int k) {
  const int leg = n + knightLegOffset(k - n);
  return leg != n && pos.board[leg] == 0;
}

// The first occupied square from k in some direction along their common line is n.
inline bool rookLineAttacks(const Position& pos, int n, int k) {
  if (sameFile(n, k)) return (fileMaskOf(k, pos.fileBits[fileOf(k)]).rookCaptureMask & squareFileBit[n]) != 0;
  if (sameRank(n, k)) return (rankMaskOf(k, pos.rankBits[rankOf(k)]).rookCaptureMask & squareRankBit[n]) != 0;
  return false;
}

// Exactly one piece stands between n and k on their common line.
inline bool cannonLineAttacks(const Position& pos, int n, int k) {
  if (sameFile(n, k)) return (fileMaskOf(k, pos.fileBits[fileOf(k)]).cannonCaptureMask & squareFileBit[n]) != 0;
  if (sameRank(n, k)) return (rankMaskOf(k, pos.rankBits[rankOf(k)]).cannonCaptureMask & squareRankBit[n]) != 0;
  return false;
}

// The two kings stand on one file with nothing between them.
inline bool kingsFace(const Position& pos, int k, int otherKing) {
  return otherKing != 0 && sameFile(k, otherKing) &&
         (fileMaskOf(k, pos.fileBits[fileOf(k)]).rookCaptureMask & squareFileBit[otherKing]) != 0;
}

// The square holds a pawn of the side whose own-piece bit is bit.
inline bool holdsPawnOf(const Position& pos, int square, int bit) {
  const int p = pos.board[square];
  return (p & bit) != 0 && (p & 15) < KnightBase;
}

}  // namespace zem
