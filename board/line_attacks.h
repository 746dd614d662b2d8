#pragma once

// Inline attack building blocks shared by the tests, make and the generators: one table
// look-up per line for rooks, cannons and facing kings, a leg test for knights.

#include "board/position.h"
#include "board/tables.h"

namespace zem {

inline bool sameFile(Square a, Square b) { return ((a ^ b) & 15) == 0; }
inline bool sameRank(Square a, Square b) { return ((a ^ b) & 0xF0) == 0; }

// The knight on n attacks k: a knight step whose leg square is empty.
inline bool knightAttacks(const Position& pos, Square n, Square k) {
  const i32 legOffset = knightLegOffset(k - n);
  return legOffset != 0 && pos.board[n + legOffset] == 0;
}

// The first occupied square from k in some direction along their common line is n.
inline bool rookLineAttacks(const Position& pos, Square n, Square k) {
  if (sameFile(n, k)) return (fileMaskOf(k, pos.fileBits[fileOf(k)]).rookCaptureMask & squareFileBit[n]) != 0;
  if (sameRank(n, k)) return (rankMaskOf(k, pos.rankBits[rankOf(k)]).rookCaptureMask & squareRankBit[n]) != 0;
  return false;
}

// Exactly one piece stands between n and k on their common line.
inline bool cannonLineAttacks(const Position& pos, Square n, Square k) {
  if (sameFile(n, k)) return (fileMaskOf(k, pos.fileBits[fileOf(k)]).cannonCaptureMask & squareFileBit[n]) != 0;
  if (sameRank(n, k)) return (rankMaskOf(k, pos.rankBits[rankOf(k)]).cannonCaptureMask & squareRankBit[n]) != 0;
  return false;
}

// The two kings stand on one file with nothing between them.
inline bool kingsFace(const Position& pos, Square k, Square otherKing) {
  return otherKing != 0 && sameFile(k, otherKing) &&
         (fileMaskOf(k, pos.fileBits[fileOf(k)]).rookCaptureMask & squareFileBit[otherKing]) != 0;
}

// The square holds a pawn of the side whose own-piece bit is bit.
inline bool holdsPawnOf(const Position& pos, Square square, i32 bit) {
  const Piece p = pos.board[square];
  return (p & bit) != 0 && (p & 15) < KnightBase;
}

// Calls visit(from) for each piece of side s that can move onto q, in a fixed order, until a
// call returns true (then so does this). A capture (capturing) lets a cannon jump a screen, a
// quiet move only slide; the king's step counts only with withKing.
template <typename Visit>
bool anyMoverOnto(const Position& pos, Side s, Square q, bool capturing, bool withKing, Visit visit) {
  const i32 bit = ownPieceBit(s);
  const i32 base = sidePieceBase(s);
  if (isAcrossRiver(q, s)) {
    if (holdsPawnOf(pos, q - 1, bit) && visit(q - 1)) return true;
    if (holdsPawnOf(pos, q + 1, bit) && visit(q + 1)) return true;
  } else {
    if (inPalace[q]) {
      const Square king = pos.pieceSquare[base + KingIndex];
      if (withKing && king != 0 && moveSpan(q - king) == 1 && visit(king)) return true;
      for (i32 k = 0; k < 2; ++k) {
        const Square n = pos.pieceSquare[base + AdvisorBase + k];
        if (n != 0 && moveSpan(q - n) == 2 && visit(n)) return true;
      }
    }
    for (i32 k = 0; k < 2; ++k) {
      const Square n = pos.pieceSquare[base + BishopBase + k];
      if (n != 0 && moveSpan(q - n) == 3 && pos.board[(n + q) / 2] == 0 && visit(n)) return true;
    }
  }
  const Square behind = q - forwardStep(s);
  if (holdsPawnOf(pos, behind, bit) && visit(behind)) return true;
  for (i32 k = 0; k < 2; ++k) {
    const Square n = pos.pieceSquare[base + KnightBase + k];
    if (n != 0 && knightAttacks(pos, n, q) && visit(n)) return true;
  }
  for (i32 k = 0; k < 2; ++k) {
    const Square n = pos.pieceSquare[base + RookBase + k];
    if (n != 0 && n != q && rookLineAttacks(pos, n, q) && visit(n)) return true;
  }
  for (i32 k = 0; k < 2; ++k) {
    const Square n = pos.pieceSquare[base + CannonBase + k];
    if (n == 0 || n == q) continue;
    if ((capturing ? cannonLineAttacks(pos, n, q) : rookLineAttacks(pos, n, q)) && visit(n)) return true;
  }
  return false;
}

}  // namespace zem
