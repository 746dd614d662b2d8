/*
 * Finds the enemy pieces that a move newly threatens by comparing the board before it with the
 * board after it. PlainBoardOf first copies the engine's position into plain cells, and all later
 * tests read only those. CanCapture judges a capture by how the piece moves; LegalCapture then
 * plays it on a copy and asks KingAttacked, which itself relies on CanCapture, whether the
 * capturer's king is exposed. ChasedPieces passes each pair of attacker and victim through these
 * tests and keeps the victims that remain. Nothing is stored between calls.
 */
#include "match/chase_rules.h"

#include <algorithm>
#include <cstdlib>

namespace zem::match {

namespace {

constexpr int Files = 9;
constexpr int Ranks = 10;

// Cells are numbered rank by rank: cell 47 is rank 5, file 2, and CellAt(5, 2) gives 47 again.
int RankOf(int cell) { return cell / Files; }
int FileOf(int cell) { return cell % Files; }
int CellAt(int rank, int file) { return rank * Files + file; }

Side SideOf(u8 piece) { return pieceSideOf[piece]; }

// The river lies between ranks 4 and 5.
bool OwnHalf(int rank, Side side) { return side == Red ? rank <= 4 : rank >= 5; }
bool InOwnPalace(int rank, int file, Side side) {
  return file >= 3 && file <= 5 && (side == Red ? rank <= 2 : rank >= 7);
}

// Pieces strictly between two cells of one rank or file.
int PiecesBetween(const PlainBoard& board, int from, int to) {
  // The two cells must share a rank or a file. The steps are the signs of the differences, and on
  // any other pair the loop could pass the target and leave the board.
  const int dr = RankOf(to) - RankOf(from);
  const int df = FileOf(to) - FileOf(from);
  const int stepRank = (dr > 0) - (dr < 0);
  const int stepFile = (df > 0) - (df < 0);
  int count = 0;
  // Both ends are left out: from cell 0 to cell 4 it looks at cells 1, 2 and 3.
  for (int r = RankOf(from) + stepRank, f = FileOf(from) + stepFile; r != RankOf(to) || f != FileOf(to);
       r += stepRank, f += stepFile) {
    count += board.cells[std::size_t(CellAt(r, f))] != 0;
  }
  return count;
}

// The worth that decides whether a protected piece is chased: only by a lesser attacker.
int Worth(u8 piece) {
  // Only the order of these numbers matters. Knight and cannon are equal, so neither chases the
  // other while it is protected.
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
  return type != PawnType || !OwnHalf(RankOf(cell), SideOf(piece));
}

// The king and the pawns may attack a piece again and again: their threats are no chases.
bool Chaser(u8 piece) {
  const PieceType type = pieceTypeOf[piece];
  return type != KingType && type != PawnType;
}

PlainBoard AfterCapture(const PlainBoard& board, int from, int to) {
  PlainBoard next = board;
  next.cells[std::size_t(to)] = next.cells[std::size_t(from)];
  next.cells[std::size_t(from)] = 0;
  return next;
}

// Whether the victim's side could take back on `to` after the capture from `from`.
bool Protected(const PlainBoard& board, int from, int to) {
  // The recapture is tried after the capture has been made, since lines may have opened or closed
  // by then. It must be legal, so a defender pinned to its king protects nothing.
  const PlainBoard next = AfterCapture(board, from, to);
  const Side defender = opponentOf(SideOf(board.cells[std::size_t(from)]));
  for (int cell = 0; cell < Files * Ranks; ++cell) {
    const u8 piece = next.cells[std::size_t(cell)];
    if (piece != 0 && SideOf(piece) == defender && LegalCapture(next, cell, to)) return true;
  }
  return false;
}

// Maps each piece number to its cell, or to -1 when the piece is off the board. This works because
// a number names one single piece and not a kind of piece.
std::array<int, 48> CellsOfPieces(const PlainBoard& board) {
  std::array<int, 48> cells;
  cells.fill(-1);
  for (int cell = 0; cell < Files * Ranks; ++cell) {
    if (board.cells[std::size_t(cell)] != 0) cells[board.cells[std::size_t(cell)]] = cell;
  }
  return cells;
}

}  // namespace

PlainBoard PlainBoardOf(const Position& position) {
  PlainBoard board;
  for (int rank = 0; rank < Ranks; ++rank) {
    for (int file = 0; file < Files; ++file) {
      // The engine's board counts its rows the other way, so rank 0 is read from row LastRank.
      board.cells[std::size_t(CellAt(rank, file))] = position.board[squareAt(LastRank - rank, FirstFile + file)];
    }
  }
  return board;
}

bool CanCapture(const PlainBoard& board, int from, int to) {
  const u8 piece = board.cells[std::size_t(from)];
  const u8 victim = board.cells[std::size_t(to)];
  if (piece == 0 || victim == 0 || SideOf(piece) == SideOf(victim)) return false;
  const Side side = SideOf(piece);
  const int fromRank = RankOf(from), fromFile = FileOf(from);
  const int toRank = RankOf(to), toFile = FileOf(to);
  const int dr = toRank - fromRank;
  const int df = toFile - fromFile;
  // True when exactly one of the differences is zero, which also meets the condition PiecesBetween
  // sets.
  const bool straight = (dr == 0) != (df == 0);
  switch (pieceTypeOf[piece]) {
    case RookType:
      return straight && PiecesBetween(board, from, to) == 0;
    case CannonType:
      // A cannon captures over exactly one piece, of either side.
      return straight && PiecesBetween(board, from, to) == 1;
    case KnightType: {
      if (!((std::abs(dr) == 2 && std::abs(df) == 1) || (std::abs(dr) == 1 && std::abs(df) == 2))) return false;
      // The leg is the cell next to the knight along its longer direction. From rank 2, file 3 to
      // rank 4, file 4 it is rank 3, file 3; a piece there blocks the jump.
      const int leg = std::abs(dr) == 2 ? CellAt(fromRank + dr / 2, fromFile) : CellAt(fromRank, fromFile + df / 2);
      return board.cells[std::size_t(leg)] == 0;
    }
    case BishopType:
      // Only the target's half is tested, which is what keeps a bishop from crossing the river.
      return std::abs(dr) == 2 && std::abs(df) == 2 && OwnHalf(toRank, side) &&
             board.cells[std::size_t(CellAt(fromRank + dr / 2, fromFile + df / 2))] == 0;
    case AdvisorType:
      return std::abs(dr) == 1 && std::abs(df) == 1 && InOwnPalace(toRank, toFile, side);
    case KingType:
      // A king reaches the other king along an open file at any distance. This is how KingAttacked
      // notices facing kings, and why a capture that opens the file between them is not legal.
      if (pieceTypeOf[victim] == KingType && df == 0) return PiecesBetween(board, from, to) == 0;
      return std::abs(dr) + std::abs(df) == 1 && InOwnPalace(toRank, toFile, side);
    default: {
      const int forward = side == Red ? 1 : -1;
      // A pawn captures straight ahead, and sideways only from beyond the river; backwards it
      // never does.
      if (df == 0) return dr == forward;
      return dr == 0 && std::abs(df) == 1 && !OwnHalf(fromRank, side);
    }
  }
}

bool KingAttacked(const PlainBoard& board, Side side) {
  const auto king = std::find(board.cells.begin(), board.cells.end(), kingPiece(side));
  if (king == board.cells.end()) return false;
  const int kingCell = int(king - board.cells.begin());
  for (int cell = 0; cell < Files * Ranks; ++cell) {
    const u8 piece = board.cells[std::size_t(cell)];
    // CanCapture is enough here, as a pinned piece still gives check. LegalCapture calls this
    // function, so using it would make the two call each other.
    if (piece != 0 && SideOf(piece) != side && CanCapture(board, cell, kingCell)) return true;
  }
  return false;
}

bool LegalCapture(const PlainBoard& board, int from, int to) {
  if (!CanCapture(board, from, to)) return false;
  // The side is read from the board before the capture; on the copy the `from` cell is already
  // empty.
  return !KingAttacked(AfterCapture(board, from, to), SideOf(board.cells[std::size_t(from)]));
}

std::vector<u8> ChasedPieces(const PlainBoard& before, const PlainBoard& after, Side mover) {
  const std::array<int, 48> beforeCells = CellsOfPieces(before);
  const std::array<int, 48> afterCells = CellsOfPieces(after);
  std::vector<u8> chased;
  for (int piece = 16; piece < 48; ++piece) {
    // A piece found on only one of the boards means the move was a capture, and the empty list is
    // returned. Passing this loop also ensures that each piece met below has a cell in
    // `beforeCells`, so the lookups there never use -1.
    if ((beforeCells[std::size_t(piece)] >= 0) != (afterCells[std::size_t(piece)] >= 0)) return chased;
  }
  for (int from = 0; from < Files * Ranks; ++from) {
    const u8 attacker = after.cells[std::size_t(from)];
    // All the mover's pieces are tried, not just the one that moved, so a threat uncovered by
    // stepping aside counts too.
    if (attacker == 0 || SideOf(attacker) != mover || !Chaser(attacker)) continue;
    for (int to = 0; to < Files * Ranks; ++to) {
      const u8 victim = after.cells[std::size_t(to)];
      if (victim == 0 || SideOf(victim) == mover || !Chaseable(victim, to)) continue;
      if (!LegalCapture(after, from, to)) continue;
      // A threat that stood before the move is not made by it.
      if (LegalCapture(before, beforeCells[attacker], beforeCells[victim])) continue;
      // A victim that can take its attacker is offered an exchange, not chased.
      if (LegalCapture(after, to, from)) continue;
      // A knight attacking a protected rook chases it (3 < 4); a rook attacking a protected knight
      // does not, but does once the knight is unprotected.
      if (Worth(attacker) < Worth(victim) || !Protected(after, from, to)) chased.push_back(victim);
    }
  }
  // Two attackers may add the same victim. `unique` removes only neighbours that are equal, so the
  // sort has to come first.
  std::sort(chased.begin(), chased.end());
  chased.erase(std::unique(chased.begin(), chased.end()), chased.end());
  return chased;
}

}  // namespace zem::match
