#pragma once

// The network's input features: one (piece, square) pair per piece on the board, seen from one
// side's perspective. Both perspectives share the weights, and black's view is red's turned half
// round with the colours exchanged, so a position and its colour-flipped half-turn read alike.
//
// Squares and kinds are numbered as board/board_index.h does. A piece gives feature (relative
// colour * 7 + kind) * 90 + relative square, the colour 0 for the perspective's own pieces, the
// square the half-turn 89 - index for black's perspective.

#include <array>

#include "board/board_index.h"
#include "board/types.h"
#include "support/int_types.h"

namespace zem::nnue {

constexpr int NetworkSquares = BoardIndexCount;
constexpr int NetworkKinds = KingFirstKindCount;
constexpr int FeatureCount = 2 * NetworkKinds * NetworkSquares;  // 1260

// The network's square index of each mailbox square, -1 off the board.
constexpr std::array<i8, 256> networkSquareOf = [] {
  std::array<i8, 256> t{};
  for (int s = 0; s < 256; ++s) {
    t[s] = static_cast<i8>(inBoard[s] ? BoardIndexOf(s) : -1);
  }
  return t;
}();

// The feature of `piece` on `square` seen by `perspective`.
constexpr int FeatureIndex(Side perspective, int piece, int square) {
  const int relativeColour = pieceSideOf[piece] == perspective ? 0 : 1;
  const int index = networkSquareOf[square];
  const int relativeSquare = perspective == Red ? index : NetworkSquares - 1 - index;
  return (relativeColour * NetworkKinds + KingFirstKindOf[pieceTypeOf[piece]]) * NetworkSquares + relativeSquare;
}

}  // namespace zem::nnue
