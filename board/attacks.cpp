#include "board/line_attacks.h"
#include "board/position.h"
#include "board/tables.h"

namespace zem {

namespace {

// The pieces of one group of a side, for loops over fixed piece numbers.
inline Piece groupPiece(Side side, i32 base, i32 k) { return static_cast<Piece>(sidePieceBase(side) + base + k); }

// Some piece of `side` could capture on q; pieces on `ignored` do not count (-1 ignores none).
bool defendedBy(const Position& pos, Side side, Square q, i32 ignored) {
  return anyMoverOnto(pos, side, q, true, true, [ignored](Square from) { return from != ignored; });
}

// The slide entry, of the rank or the file of `square`, for a line chosen by alongRank.
inline const SlideSquares& slideOf(const Position& pos, Square square, bool alongRank) {
  return alongRank ? rankSlideOf(square, pos.rankBits[rankOf(square)])
                   : fileSlideOf(square, pos.fileBits[fileOf(square)]);
}

}  // namespace

bool Position::isValidMove(Move move) const {
  const Square from = fromSquare(move);
  const Square to = toSquare(move);
  // Moves from outside (a book file) may name any square; only playing squares reach a make.
  if (!inBoard[from] || !inBoard[to]) return false;
  const Side s = side();
  const i32 bit = ownPieceBit(s);
  const Piece p = board[from];
  if (!(p & bit) || (board[to] & bit)) return false;
  const i32 i = p & 15;
  if (i >= KnightBase && i < CannonBase) return knightAttacks(*this, from, to);
  if (i >= CannonBase && i < AdvisorBase) {
    const SlideMasks* masks;
    u16 toBit;
    if (sameRank(from, to)) {
      masks = &rankMaskOf(from, rankBits[rankOf(from)]);
      toBit = squareRankBit[to];
    } else if (sameFile(from, to)) {
      masks = &fileMaskOf(from, fileBits[fileOf(from)]);
      toBit = squareFileBit[to];
    } else {
      return false;
    }
    const bool cannon = i < RookBase;
    const u16 mask = board[to] == 0 ? masks->quietMask : cannon ? masks->cannonCaptureMask : masks->rookCaptureMask;
    return (mask & toBit) != 0;
  }
  if (i >= AdvisorBase && i < BishopBase) return inPalace[to] && moveSpan(to - from) == 2;
  if (i >= BishopBase && i < KingIndex) {
    return ((from ^ to) & 0x80) == 0 && moveSpan(to - from) == 3 && board[(from + to) / 2] == 0;
  }
  if (i == KingIndex) return inPalace[to] && moveSpan(to - from) == 1;
  if (isAcrossRiver(to, s) && (to == from - 1 || to == from + 1)) return true;
  return to == from + forwardStep(s);
}

bool Position::isInCheck(Side s) const {
  const Square k = pieceSquare[kingPiece(s)];
  if (k == 0) return false;
  const Side o = opponentOf(s);
  if (kingsFace(*this, k, pieceSquare[kingPiece(o)])) return true;
  for (i32 j = 0; j < 2; ++j) {
    const Square n = pieceSquare[groupPiece(o, RookBase, j)];
    if (n != 0 && rookLineAttacks(*this, n, k)) return true;
  }
  for (i32 j = 0; j < 2; ++j) {
    const Square n = pieceSquare[groupPiece(o, CannonBase, j)];
    if (n != 0 && cannonLineAttacks(*this, n, k)) return true;
  }
  for (i32 j = 0; j < 2; ++j) {
    const Square n = pieceSquare[groupPiece(o, KnightBase, j)];
    if (n != 0 && knightAttacks(*this, n, k)) return true;
  }
  // A pawn beside a king in its palace has always crossed the river.
  const i32 bit = ownPieceBit(o);
  return holdsPawnOf(*this, k - 1, bit) || holdsPawnOf(*this, k + 1, bit) ||
         holdsPawnOf(*this, k + forwardStep(s), bit);
}

void Position::collectCheckers(Side s, CheckInfo& info) const {
  info.checkerCount = 0;
  info.knightLeg[0] = info.knightLeg[1] = -1;
  const Square k = pieceSquare[kingPiece(s)];
  if (k == 0) return;
  const Side o = opponentOf(s);
  // At most eight checkers can exist: a pawn checks only from a square next to the king, and
  // each of those squares is the first piece of a line, so with three pawn checkers the rooks
  // have one line left. The guard only keeps a broken position from writing past the slots.
  auto record = [&](Square square) {
    if (info.checkerCount < MaxCheckers) info.checkers[info.checkerCount++] = square;
  };
  const i32 bit = ownPieceBit(o);
  for (Square square : {k - 1, k + 1, k + forwardStep(s)}) {
    if (holdsPawnOf(*this, square, bit)) record(square);
  }
  for (i32 j = 0; j < 2; ++j) {
    const Square n = pieceSquare[groupPiece(o, KnightBase, j)];
    if (n != 0 && knightAttacks(*this, n, k)) {
      info.knightLeg[j] = n + knightLegOffset(k - n);
      record(n);
    }
  }
  for (i32 j = 0; j < 2; ++j) {
    const Square n = pieceSquare[groupPiece(o, RookBase, j)];
    if (n != 0 && rookLineAttacks(*this, n, k)) record(n);
  }
  for (i32 j = 0; j < 2; ++j) {
    const Square n = pieceSquare[groupPiece(o, CannonBase, j)];
    if (n != 0 && cannonLineAttacks(*this, n, k)) record(n);
  }
}

Move Position::findKingCapture(Side s) const {
  const Square k = pieceSquare[kingPiece(s)];
  if (k == 0) return NoMove;
  const Side o = opponentOf(s);
  const Square otherKing = pieceSquare[kingPiece(o)];
  if (kingsFace(*this, k, otherKing)) return squaresToMove(otherKing, k);
  for (i32 j = 0; j < 2; ++j) {
    const Square n = pieceSquare[groupPiece(o, RookBase, j)];
    if (n != 0 && rookLineAttacks(*this, n, k)) return squaresToMove(n, k);
  }
  for (i32 j = 0; j < 2; ++j) {
    const Square n = pieceSquare[groupPiece(o, CannonBase, j)];
    if (n != 0 && cannonLineAttacks(*this, n, k)) return squaresToMove(n, k);
  }
  for (i32 j = 0; j < 2; ++j) {
    const Square n = pieceSquare[groupPiece(o, KnightBase, j)];
    if (n != 0 && knightAttacks(*this, n, k)) return squaresToMove(n, k);
  }
  const i32 bit = ownPieceBit(o);
  for (Square square : {k - 1, k + 1, k + forwardStep(s)}) {
    if (holdsPawnOf(*this, square, bit)) return squaresToMove(square, k);
  }
  return NoMove;
}

bool Position::isDefendedBy(Side s, Square square) const { return defendedBy(*this, s, square, -1); }

bool Position::isDefendedByIgnoring(Side s, Square square, Square ignoredSquare) const {
  return defendedBy(*this, s, square, ignoredSquare);
}

bool Position::isAttackedBy(Side s, Square q) const {
  if (pieceSquare[kingPiece(opponentOf(s))] == 0) return false;
  const i32 bit = ownPieceBit(s);
  if (holdsPawnOf(*this, q - 1, bit) || holdsPawnOf(*this, q + 1, bit) || holdsPawnOf(*this, q - forwardStep(s), bit)) {
    return true;
  }
  for (i32 j = 0; j < 2; ++j) {
    const Square n = pieceSquare[groupPiece(s, KnightBase, j)];
    if (n != 0 && knightAttacks(*this, n, q)) return true;
  }
  // The king reaches along an open file as when the kings face.
  if (kingsFace(*this, q, pieceSquare[kingPiece(s)])) return true;
  for (i32 j = 0; j < 2; ++j) {
    const Square n = pieceSquare[groupPiece(s, RookBase, j)];
    if (n != 0 && n != q && rookLineAttacks(*this, n, q)) return true;
  }
  for (i32 j = 0; j < 2; ++j) {
    const Square n = pieceSquare[groupPiece(s, CannonBase, j)];
    if (n != 0 && n != q && cannonLineAttacks(*this, n, q)) return true;
  }
  return false;
}

PieceType Position::findChasedPiece(Move move) const {
  const Square from = fromSquare(move);
  const Square to = toSquare(move);
  const Side victimSide = side();
  const i32 victimBit = ownPieceBit(victimSide);
  const PieceType moved = pieceTypeOf[board[to]];
  // The verdict on one square, NoPieceType when it holds no qualifying victim.
  auto judge = [&](Square square, bool knightChases, bool cannonChases) -> PieceType {
    const Piece v = board[square];
    if (!(v & victimBit)) return NoPieceType;
    const PieceType t = pieceTypeOf[v];
    if (t == RookType) return moved == RookType ? NoPieceType : RookType;
    if (t == KnightType && knightChases) return isDefendedBy(victimSide, square) ? NoPieceType : KnightType;
    if (t == CannonType && cannonChases) return isDefendedBy(victimSide, square) ? NoPieceType : CannonType;
    if (t == PawnType && isAcrossRiver(square, victimSide)) {
      return isDefendedBy(victimSide, square) ? NoPieceType : PawnType;
    }
    return NoPieceType;
  };
  if (moved == KnightType) {
    for (i32 j = 0; knightMoves[to][j] != 0; ++j) {
      if (board[knightLegs[to][j]] != 0) continue;
      const PieceType r = judge(knightMoves[to][j], false, true);
      if (r != NoPieceType) return r;
    }
    return NoPieceType;
  }
  if (moved == CannonType || moved == RookType) {
    const bool cannon = moved == CannonType;
    // Look across the line of the move: a slide along the line attacks nothing new on it.
    const bool alongRank = cannon ? sameFile(from, to) : !sameRank(from, to);
    const SlideSquares& line = slideOf(*this, to, alongRank);
    const u8 first = cannon ? line.secondPlus : line.firstPlus;
    const u8 second = cannon ? line.secondMinus : line.firstMinus;
    for (u8 coordinate : {first, second}) {
      const Square square = alongRank ? onRank(to, coordinate) : onFile(to, coordinate);
      if (square == to) continue;
      const PieceType r = judge(square, true, !cannon);
      if (r != NoPieceType) return r;
    }
  }
  return NoPieceType;
}

}  // namespace zem
