/*
 * Answers capture and check questions on a plain array of cells, with the movement of every piece
 * type held in CanCapture. KingAttacked asks it of the enemy pieces against the king's cell, and
 * LegalCapture plays the capture on a copy, then asks KingAttacked about the capturer's side. No
 * state is kept between calls, and the boards passed in stay unchanged.
 */
#include "rules/plain_board.h"

#include <algorithm>
#include <cstdlib>

namespace zem::rules {

namespace {

Side SideOf(u8 piece) { return pieceSideOf[piece]; }

bool InOwnPalace(int rank, int file, Side side) {
  return file >= 3 && file <= 5 && (side == Red ? rank <= 2 : rank >= 7);
}

// Pieces strictly between two cells of one rank or file.
int PiecesBetween(const PlainBoard& board, int from, int to) {
  const int dr = RankOfBoardIndex(to) - RankOfBoardIndex(from);
  const int df = FileOfBoardIndex(to) - FileOfBoardIndex(from);
  // The cells must differ and share a rank or file, or the steps could pass the target without
  // meeting it. From rank 2 to rank 5 on one file, ranks 3 and 4 are counted.
  const int stepRank = (dr > 0) - (dr < 0);
  const int stepFile = (df > 0) - (df < 0);
  int count = 0;
  for (int r = RankOfBoardIndex(from) + stepRank, f = FileOfBoardIndex(from) + stepFile;
       r != RankOfBoardIndex(to) || f != FileOfBoardIndex(to); r += stepRank, f += stepFile) {
    count += board.cells[std::size_t(BoardIndexAt(r, f))] != 0;
  }
  return count;
}

}  // namespace

PlainBoard PlainBoardOf(const Position& position) {
  PlainBoard board;
  for (int index = 0; index < BoardIndexCount; ++index) {
    board.cells[std::size_t(index)] = position.board[SquareOfBoardIndex(index)];
  }
  return board;
}

bool CanCapture(const PlainBoard& board, int from, int to) {
  const u8 piece = board.cells[std::size_t(from)];
  const u8 victim = board.cells[std::size_t(to)];
  if (piece == 0 || victim == 0 || SideOf(piece) == SideOf(victim)) return false;
  const Side side = SideOf(piece);
  const int fromRank = RankOfBoardIndex(from), fromFile = FileOfBoardIndex(from);
  const int toRank = RankOfBoardIndex(to), toFile = FileOfBoardIndex(to);
  const int dr = toRank - fromRank;
  const int df = toFile - fromFile;
  const bool straight = (dr == 0) != (df == 0);
  switch (pieceTypeOf[piece]) {
    case RookType:
      return straight && PiecesBetween(board, from, to) == 0;
    case CannonType:
      return straight && PiecesBetween(board, from, to) == 1;
    case KnightType: {
      if (!((std::abs(dr) == 2 && std::abs(df) == 1) || (std::abs(dr) == 1 && std::abs(df) == 2))) return false;
      // The leg lies one step along the longer direction: from rank 0, file 1 to rank 2, file 2 it
      // is rank 1, file 1. A piece of either side there blocks the capture.
      const int leg =
          std::abs(dr) == 2 ? BoardIndexAt(fromRank + dr / 2, fromFile) : BoardIndexAt(fromRank, fromFile + df / 2);
      return board.cells[std::size_t(leg)] == 0;
    }
    case BishopType:
      return std::abs(dr) == 2 && std::abs(df) == 2 && OnOwnHalf(to, side) &&
             board.cells[std::size_t(BoardIndexAt(fromRank + dr / 2, fromFile + df / 2))] == 0;
    case AdvisorType:
      return std::abs(dr) == 1 && std::abs(df) == 1 && InOwnPalace(toRank, toFile, side);
    case KingType:
      // This must come before the palace test, which the other king's cell would fail; through it
      // KingAttacked sees facing kings.
      if (pieceTypeOf[victim] == KingType && df == 0) return PiecesBetween(board, from, to) == 0;
      return std::abs(dr) + std::abs(df) == 1 && InOwnPalace(toRank, toFile, side);
    default: {
      const int forward = side == Red ? 1 : -1;
      if (df == 0) return dr == forward;
      // Sideways captures depend on where the pawn stands: a Red pawn has them from rank 5 on. A
      // backward step has already failed the test above.
      return dr == 0 && std::abs(df) == 1 && !OnOwnHalf(from, side);
    }
  }
}

bool KingAttacked(const PlainBoard& board, Side side) {
  const auto king = std::find(board.cells.begin(), board.cells.end(), kingPiece(side));
  // A board without this king counts as not attacked.
  if (king == board.cells.end()) return false;
  const int kingCell = int(king - board.cells.begin());
  for (int cell = 0; cell < BoardIndexCount; ++cell) {
    const u8 piece = board.cells[std::size_t(cell)];
    if (piece != 0 && SideOf(piece) != side && CanCapture(board, cell, kingCell)) return true;
  }
  return false;
}

PlainBoard AfterCapture(const PlainBoard& board, int from, int to) {
  PlainBoard next = board;
  next.cells[std::size_t(to)] = next.cells[std::size_t(from)];
  next.cells[std::size_t(from)] = 0;
  return next;
}

bool LegalCapture(const PlainBoard& board, int from, int to) {
  if (!CanCapture(board, from, to)) return false;
  // The side is read from the old board, because `from` is empty after the capture.
  return !KingAttacked(AfterCapture(board, from, to), SideOf(board.cells[std::size_t(from)]));
}

}  // namespace zem::rules
