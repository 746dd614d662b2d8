#pragma once

// Positions for the evaluation tests: from FEN text, from a list of pieces on named squares,
// and the colour-flipped and mirrored images of a position.

#include <memory>
#include <string>
#include <string_view>

#include "board/position.h"
#include "board/tables.h"
#include "eval/evaluate.h"

namespace zem::testing {

// A position holds its whole history; keep test positions off the stack.
inline std::unique_ptr<Position> NewPosition() {
  buildTables();
  return std::make_unique<Position>();
}

inline std::unique_ptr<Position> PreparedFen(std::string_view fen) {
  auto position = NewPosition();
  position->loadFen(fen);
  PrepareEvaluation(*position);
  return position;
}

// Square of a name such as "e0": file letter a..i, rank digit 0 (red's back rank) .. 9.
inline int SquareNamed(std::string_view name) { return (12 - (name[1] - '0')) * 16 + 3 + (name[0] - 'a'); }

inline void ClearBoard(Position& position, Side toMove) {
  position.loadFen(toMove == Red ? "9/9/9/9/9/9/9/9/9/9 w - - 0 1" : "9/9/9/9/9/9/9/9/9/9 b - - 0 1");
}

// Pieces written as a FEN letter and a square, "Ke0 Ad0 ke9 ce7", upper case red. Placed
// directly, so a piece may stand where the FEN reader would refuse it.
inline std::unique_ptr<Position> PreparedPieces(std::string_view pieces, Side toMove = Red) {
  constexpr std::string_view letters = "pncrabk";
  constexpr int firstIndex[7] = {PawnBase, KnightBase, CannonBase, RookBase, AdvisorBase, BishopBase, KingIndex};
  auto position = NewPosition();
  ClearBoard(*position, toMove);
  int placed[2][7] = {};
  for (std::size_t at = pieces.find_first_not_of(' '); at != std::string_view::npos;
       at = pieces.find_first_not_of(' ', at + 3)) {
    const char letter = pieces[at];
    const Side side = letter >= 'a' ? Black : Red;
    const int type = static_cast<int>(letters.find(static_cast<char>(letter | 0x20)));
    const int piece = sidePieceBase(side) + firstIndex[type] + placed[side][type]++;
    position->placePiece(SquareNamed(pieces.substr(at + 1, 2)), piece, false);
  }
  PrepareEvaluation(*position);
  return position;
}

// The same pieces placed on `target` with `toMove` to move, by a map of squares and pieces.
template <typename MapSquare, typename MapPiece>
void PlaceImage(const Position& source, Position& target, Side toMove, MapSquare mapSquare, MapPiece mapPiece) {
  ClearBoard(target, toMove);
  for (int piece = 16; piece < 48; ++piece) {
    const int sq = source.pieceSquare[piece];
    if (sq != 0) target.placePiece(mapSquare(sq), mapPiece(piece), false);
  }
  PrepareEvaluation(target);
}

// The board turned through 180 degrees with the colours swapped and the other side to move:
// the same game seen from the other chair.
inline void ColourFlip(const Position& source, Position& target) {
  PlaceImage(
      source, target, opponentOf(source.side()), [](int sq) { return flipSquare(sq); },
      [](int piece) { return piece ^ 48; });
}

inline void Mirror(const Position& source, Position& target) {
  PlaceImage(
      source, target, source.side(), [](int sq) { return mirrorSquare[sq]; }, [](int piece) { return piece; });
}

// The position itself, prepared fresh as a root.
inline void Reprepare(const Position& source, Position& target) {
  PlaceImage(
      source, target, source.side(), [](int sq) { return sq; }, [](int piece) { return piece; });
}

constexpr i32 NoCutAlpha = -1000000;
constexpr i32 NoCutBeta = 1000000;

inline i32 FullScore(const Position& position) { return Evaluate(position, NoCutAlpha, NoCutBeta); }

}  // namespace zem::testing
