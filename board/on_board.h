#pragma once

// Moving a piece on the board alone: the squares, the piece squares and the line masks that the
// attack tests read, with keys, material and scores left as they are. For trial moves that are
// taken back at once (the make, its legality probes, exchanges on one square).

#include "board/position.h"
#include "board/tables.h"

namespace zem {

inline void toggleOccupancy(Position& pos, Square square) {
  pos.rankBits[rankOf(square)] ^= squareRankBit[square];
  pos.fileBits[fileOf(square)] ^= squareFileBit[square];
}

// Piece p from `from` to `to`, capturing c (0 for none).
inline void moveOnBoard(Position& pos, Square from, Square to, Piece p, Piece c) {
  pos.board[from] = 0;
  pos.board[to] = p;
  pos.pieceSquare[p] = to;
  if (c != 0) {
    pos.pieceSquare[c] = 0;
  } else {
    toggleOccupancy(pos, to);
  }
  toggleOccupancy(pos, from);
}

inline void takeBackOnBoard(Position& pos, Square from, Square to, Piece p, Piece c) {
  pos.board[from] = p;
  pos.board[to] = c;
  pos.pieceSquare[p] = from;
  if (c != 0) {
    pos.pieceSquare[c] = to;
  } else {
    toggleOccupancy(pos, to);
  }
  toggleOccupancy(pos, from);
}

}  // namespace zem
