#pragma once

// The network's input features: one (piece, square) pair per piece on the board, seen from one
// side's perspective. Both perspectives share the weights, and black's view is red's turned half
// round with the colours exchanged, so a position and its colour-flipped half-turn read alike.
//
// Squares and kinds are numbered as board/board_index.h does. A piece gives feature (relative
// colour * 7 + kind) * 90 + relative square, the colour 0 for the perspective's own pieces, the
// square the half-turn 89 - index for black's perspective.

#include <algorithm>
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

// The king-bucketed features: the same (piece, square) pairs, once for each place of the
// perspective's own king in its palace. A king on the palace's right file (f, seen from the
// perspective's own side) reads as its mirror on file d, and every piece with it, so the
// buckets are the king's rank (0..2 from the back) times its file, d or e: six of them. A king
// on the centre file is not mirrored.
constexpr int KingBuckets = 6;
constexpr int KingFeatureCount = KingBuckets * FeatureCount;  // 7560
// The nine palace squares, for what is kept per place of a king.
constexpr int PalaceSquares = 9;

struct KingView {
  u8 bucket = 0;        // 0..KingBuckets-1
  u8 palaceSquare = 0;  // relative rank * 3 + file - 3: the king's own square, 0..8
  bool mirrored = false;
};

// The view of a perspective whose king stands on a mailbox square; a king outside its palace,
// which no legal position has, reads as on the nearest palace square.
constexpr std::array<std::array<KingView, 256>, 2> kingViewOf = [] {
  std::array<std::array<KingView, 256>, 2> t{};
  for (const Side perspective : {Black, Red}) {
    for (int s = 0; s < 256; ++s) {
      if (!inBoard[s]) continue;
      const int index = networkSquareOf[s];
      const int relative = perspective == Red ? index : NetworkSquares - 1 - index;
      const int rank = std::min(RankOfBoardIndex(relative), 2);
      const int file = std::clamp(FileOfBoardIndex(relative), 3, 5);
      const bool mirrored = file > 4;
      const int seen = mirrored ? 8 - file : file;
      t[perspective][s] = {static_cast<u8>(rank * 2 + seen - 3), static_cast<u8>(rank * 3 + file - 3), mirrored};
    }
  }
  return t;
}();

// The king-bucketed feature of `piece` on `square` seen by `perspective`, whose king gives
// `view`: bucket * 1260 + the plain feature, its square mirrored left-right when the view is.
constexpr int KingFeatureIndex(Side perspective, int piece, int square, KingView view) {
  const int relativeColour = pieceSideOf[piece] == perspective ? 0 : 1;
  const int index = networkSquareOf[square];
  const int relative = perspective == Red ? index : NetworkSquares - 1 - index;
  const int seen =
      view.mirrored ? BoardIndexAt(RankOfBoardIndex(relative), BoardFiles - 1 - FileOfBoardIndex(relative)) : relative;
  return view.bucket * FeatureCount +
         (relativeColour * NetworkKinds + KingFirstKindOf[pieceTypeOf[piece]]) * NetworkSquares + seen;
}

}  // namespace zem::nnue
