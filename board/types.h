#pragma once

// Encodings shared by the whole engine: squares on a 16x16 mailbox, sides, piece numbers, moves.

#include <array>

#include "support/int_types.h"

namespace zem {

// A square is rank * 16 + file; the playing area is ranks 3..12 and files 3..11, rank 3 being
// black's back rank. Everything else is padding that lets step tables run off the edge safely.
using Square = u8;
// 0 black, 1 red (red moves first). The per-piece side table holds -1 for "no piece".
using Side = i32;
// 0 empty, 16..31 black pieces, 32..47 red pieces; piece & 15 names the piece within its side.
using Piece = u8;
// Side-free type 0..6 (pawn, knight, cannon, rook, advisor, bishop, king); 14 for no piece.
using PieceType = u8;
// Side-specific kind: the type for black (0..6), type + 7 for red (7..13); 14 for no piece.
using PieceKind = u8;
// From square in the low byte, to square in the high byte; 0 is no move (and the null move).
using Move = u16;

constexpr Side Black = 0;
constexpr Side Red = 1;

constexpr PieceType PawnType = 0;
constexpr PieceType KnightType = 1;
constexpr PieceType CannonType = 2;
constexpr PieceType RookType = 3;
constexpr PieceType AdvisorType = 4;
constexpr PieceType BishopType = 5;
constexpr PieceType KingType = 6;
constexpr PieceType NoPieceType = 14;
constexpr PieceKind NoPieceKind = 14;
constexpr i32 PieceKindCount = 14;

// Offsets of each piece group within a side (piece & 15).
constexpr i32 PawnBase = 0;      // 0..4
constexpr i32 KnightBase = 5;    // 5..6
constexpr i32 CannonBase = 7;    // 7..8
constexpr i32 RookBase = 9;      // 9..10
constexpr i32 AdvisorBase = 11;  // 11..12
constexpr i32 BishopBase = 13;   // 13..14
constexpr i32 KingIndex = 15;

constexpr Move NoMove = 0;

constexpr i32 BoardSquares = 256;
constexpr i32 FirstRank = 3;
constexpr i32 LastRank = 12;
constexpr i32 FirstFile = 3;
constexpr i32 LastFile = 11;

// Square helpers.
constexpr i32 rankOf(Square square) { return square >> 4; }
constexpr i32 fileOf(Square square) { return square & 15; }
constexpr Square squareAt(i32 rank, i32 file) { return static_cast<Square>(rank * 16 + file); }
// The half-turn of the board: tables written for black serve red through it.
constexpr Square flipSquare(Square square) { return static_cast<Square>(254 - square); }
// Black's half has bit 7 clear, red's half bit 7 set.
constexpr bool isAcrossRiver(Square square, Side side) { return (square & 0x80) != (side << 7); }
constexpr bool isOwnHalf(Square square, Side side) { return (square & 0x80) == (side << 7); }
// One step towards the opponent: +16 for black, -16 for red.
constexpr i32 forwardStep(Side side) { return 16 - 32 * side; }

// Side helpers.
constexpr Side opponentOf(Side side) { return 1 - side; }
// A piece belongs to side s exactly when it has the bit (s + 1) * 16.
constexpr i32 ownPieceBit(Side side) { return (side + 1) * 16; }
constexpr i32 opponentPieceBit(Side side) { return 32 - 16 * side; }
constexpr i32 sidePieceBase(Side side) { return (side + 1) * 16; }
constexpr Piece kingPiece(Side side) { return static_cast<Piece>(31 + 16 * side); }

// Move helpers.
constexpr Move squaresToMove(Square from, Square to) { return static_cast<Move>(from + to * 256); }
constexpr Square fromSquare(Move move) { return static_cast<Square>(move & 255); }
constexpr Square toSquare(Move move) { return static_cast<Square>(move >> 8); }

namespace detail {

constexpr std::array<u8, 48> buildPieceTypes() {
  std::array<u8, 48> t{};
  for (i32 p = 0; p < 48; ++p) {
    if (p < 16) {
      t[p] = NoPieceType;
      continue;
    }
    const i32 i = p & 15;
    t[p] = i < KnightBase    ? PawnType
           : i < CannonBase  ? KnightType
           : i < RookBase    ? CannonType
           : i < AdvisorBase ? RookType
           : i < BishopBase  ? AdvisorType
           : i < KingIndex   ? BishopType
                             : KingType;
  }
  return t;
}

constexpr std::array<u8, 256> buildInBoard() {
  std::array<u8, 256> t{};
  for (i32 s = 0; s < 256; ++s) {
    t[s] = rankOf(s) >= FirstRank && rankOf(s) <= LastRank && fileOf(s) >= FirstFile && fileOf(s) <= LastFile;
  }
  return t;
}

}  // namespace detail

// Per piece number 0..47.
constexpr std::array<u8, 48> pieceTypeOf = detail::buildPieceTypes();
constexpr std::array<u8, 48> pieceKindOf = [] {
  std::array<u8, 48> t{};
  for (i32 p = 0; p < 48; ++p) t[p] = p < 16 ? NoPieceKind : pieceTypeOf[p] + (p >= 32 ? 7 : 0);
  return t;
}();
constexpr std::array<i8, 48> pieceSideOf = [] {
  std::array<i8, 48> t{};
  for (i32 p = 0; p < 48; ++p) t[p] = static_cast<i8>(p < 16 ? -1 : p < 32 ? 0 : 1);
  return t;
}();

constexpr bool isPawnPiece(Piece piece) { return (piece & 15) < KnightBase; }

// Fixed piece values in the units of the piece tables (a rook is worth about 200), by piece
// type: pawn, knight, cannon, rook, advisor, bishop, king. The material-only evaluation counts
// them and exchanges are weighed by them; a king is never taken, so it is worth nothing here.
constexpr i32 MaterialValueOfType[7] = {10, 90, 95, 200, 20, 20, 0};

// Per square.
constexpr std::array<u8, 256> inBoard = detail::buildInBoard();
// The two palaces: files 6..8 of ranks 3..5 and 10..12.
constexpr std::array<u8, 256> inPalace = [] {
  std::array<u8, 256> t{};
  for (i32 s = 0; s < 256; ++s) {
    const i32 r = rankOf(s);
    const i32 f = fileOf(s);
    t[s] = f >= 6 && f <= 8 && ((r >= 3 && r <= 5) || (r >= 10 && r <= 12));
  }
  return t;
}();
// Left-right mirror image of each playing square, 0 off the board.
constexpr std::array<u8, 256> mirrorSquare = [] {
  std::array<u8, 256> t{};
  for (i32 s = 0; s < 256; ++s) t[s] = inBoard[s] ? static_cast<u8>(squareAt(rankOf(s), 14 - fileOf(s))) : 0;
  return t;
}();

constexpr Move mirrorMove(Move move) {
  return squaresToMove(mirrorSquare[fromSquare(move)], mirrorSquare[toSquare(move)]);
}

}  // namespace zem
