#include "rules/chase_rules.h"

#include <array>

namespace zem::rules {

namespace {

// The worth that decides whether a protected piece is chased: only by a lesser attacker.
int Worth(u8 piece) {
  switch (pieceTypeOf[piece]) {
    case RookType:
      return 4;
    case KnightType:
    case CannonType:
      return 3;
    case AdvisorType:
    case BishopType:
      return 2;
    default:
      return 1;
  }
}

// A piece that can be chased: any but the king, a pawn only once it has crossed the river.
bool Chaseable(u8 piece, int cell) {
  const PieceType type = pieceTypeOf[piece];
  if (type == KingType) return false;
  return type != PawnType || !OnOwnHalf(cell, pieceSideOf[piece]);
}

// The king and the pawns may attack a piece again and again: their threats are no chases.
bool Chaser(u8 piece) {
  const PieceType type = pieceTypeOf[piece];
  return type != KingType && type != PawnType;
}

// Whether the victim's side could take back on `to` after the capture from `from`.
bool Protected(const PlainBoard& board, int from, int to) {
  const PlainBoard next = AfterCapture(board, from, to);
  const Side defender = opponentOf(pieceSideOf[board.cells[std::size_t(from)]]);
  for (int cell = 0; cell < BoardIndexCount; ++cell) {
    const u8 piece = next.cells[std::size_t(cell)];
    if (piece != 0 && pieceSideOf[piece] == defender && LegalCapture(next, cell, to)) return true;
  }
  return false;
}

// The cell of each piece number, -1 for a piece off the board.
std::array<int, 48> CellsOfPieces(const PlainBoard& board) {
  std::array<int, 48> cells;
  cells.fill(-1);
  for (int cell = 0; cell < BoardIndexCount; ++cell) {
    if (board.cells[std::size_t(cell)] != 0) cells[board.cells[std::size_t(cell)]] = cell;
  }
  return cells;
}

}  // namespace

PieceSet ChasedPieces(const PlainBoard& before, const PlainBoard& after, Side mover) {
  const std::array<int, 48> beforeCells = CellsOfPieces(before);
  const std::array<int, 48> afterCells = CellsOfPieces(after);
  for (int piece = 16; piece < 48; ++piece) {
    if ((beforeCells[std::size_t(piece)] >= 0) != (afterCells[std::size_t(piece)] >= 0)) return 0;
  }
  PieceSet chased = 0;
  const int moverBase = sidePieceBase(mover);
  const int victimBase = sidePieceBase(opponentOf(mover));
  for (int attacker = moverBase; attacker < moverBase + 16; ++attacker) {
    const int from = afterCells[std::size_t(attacker)];
    if (from < 0 || !Chaser(u8(attacker))) continue;
    for (int victim = victimBase; victim < victimBase + 16; ++victim) {
      const int to = afterCells[std::size_t(victim)];
      if (to < 0 || (chased & PieceBit(u8(victim))) != 0 || !Chaseable(u8(victim), to)) continue;
      if (!LegalCapture(after, from, to)) continue;
      // A threat that stood before the move is not made by it.
      if (LegalCapture(before, beforeCells[std::size_t(attacker)], beforeCells[std::size_t(victim)])) continue;
      // A victim that can take its attacker is offered an exchange, not chased.
      if (LegalCapture(after, to, from)) continue;
      if (Worth(u8(attacker)) < Worth(u8(victim)) || !Protected(after, from, to)) chased |= PieceBit(u8(victim));
    }
  }
  return chased;
}

}  // namespace zem::rules
