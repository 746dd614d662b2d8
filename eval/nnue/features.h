#pragma once

// The network's input features: one (piece, square) pair per piece on the board, seen from one
// side's perspective. Both perspectives share the weights, and black's view is red's turned half
// round with the colours exchanged, so a position and its colour-flipped half-turn read alike.
//
// Squares are numbered rank * 9 + file, rank 0 being red's back rank and file 0 red's left
// (file a); kinds are 0 king, 1 advisor, 2 elephant, 3 horse, 4 chariot, 5 cannon, 6 pawn. A
// piece gives feature (relative colour * 7 + kind) * 90 + relative square, the colour 0 for the
// perspective's own pieces, the square the half-turn 89 - index for black's perspective.

#include <array>

#include "board/types.h"
#include "support/int_types.h"

namespace zem::nnue {

constexpr int NetworkSquares = 90;
constexpr int NetworkKinds = 7;
constexpr int FeatureCount = 2 * NetworkKinds * NetworkSquares;  // 1260

// The network's square index of each mailbox square, -1 off the board.
constexpr std::array<i8, 256> networkSquareOf = [] {
  std::array<i8, 256> t{};
  for (int s = 0; s < 256; ++s) {
    t[s] = static_cast<i8>(inBoard[s] ? (LastRank - rankOf(s)) * 9 + (fileOf(s) - FirstFile) : -1);
  }
  return t;
}();

// The network's kind of each of the engine's piece types (pawn, knight, cannon, rook, advisor,
// bishop, king).
constexpr std::array<u8, 7> networkKindOf = {6, 3, 5, 4, 1, 2, 0};

// The feature of `piece` on `square` seen by `perspective`.
constexpr int FeatureIndex(Side perspective, int piece, int square) {
  const int relativeColour = pieceSideOf[piece] == perspective ? 0 : 1;
  const int index = networkSquareOf[square];
  const int relativeSquare = perspective == Red ? index : NetworkSquares - 1 - index;
  return (relativeColour * NetworkKinds + networkKindOf[pieceTypeOf[piece]]) * NetworkSquares + relativeSquare;
}

}  // namespace zem::nnue
