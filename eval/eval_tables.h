#pragma once

#include <array>

#include "support/int_types.h"

namespace zem {

// A value board as written down: ten rank rows from rank 3 (black's back rank, the far end for
// red) to rank 12 (red's back rank), nine columns for files a to i. Every board is given as red
// uses it; black reads the entry of the half-turned square 254 - square.
struct PrintedBoard {
  u8 rows[10][9];
};

using SquareBoard = std::array<u8, 256>;

// The mailbox form of a printed board: indexed by square, 0 off the playing area.
constexpr SquareBoard ToSquareBoard(const PrintedBoard& printed) {
  SquareBoard board{};
  for (int row = 0; row < 10; ++row) {
    for (int column = 0; column < 9; ++column) board[(row + 3) * 16 + column + 3] = printed.rows[row][column];
  }
  return board;
}

struct EvalBoards {
  // The pawn-and-king pairs serve a side's king and its pawns: a king never leaves its palace and
  // a pawn never stands on its own three back ranks, so they never share a square.
  SquareBoard pawnKingAttackOpening;
  SquareBoard pawnKingAttackEndgame;
  SquareBoard pawnKingQuietOpening;
  SquareBoard pawnKingQuietEndgame;
  // Advisors and bishops share these: their squares never overlap.
  SquareBoard advisorBishopSafe;
  SquareBoard advisorBishopThreatened;
  SquareBoard knightOpening;
  SquareBoard knightEndgame;
  SquareBoard rookOpening;
  SquareBoard rookEndgame;
  SquareBoard cannonOpening;
  SquareBoard cannonEndgame;
};

extern const EvalBoards evalBoards;

// Indexed by a cannon's rank as its own side sees it (12 its own back rank, 7 the first rank
// beyond the river); 0 on the three ranks of the enemy palace.
inline constexpr std::array<i32, 16> openCannonBase = {0, 0, 0, 0, 0, 0, 60, 65, 70, 75, 80, 80, 80, 0, 0, 0};
inline constexpr std::array<i32, 16> screenedCannonBase = {0, 0, 0, 0, 0, 0, 50, 45, 40, 35, 30, 30, 30, 0, 0, 0};
// Indexed by file number: a cannon on the defender's back rank is worth most from the edge files.
inline constexpr std::array<i32, 16> bottomCannonBase = {0, 0, 0, 40, 30, 0, 0, 0, 0, 0, 30, 40, 0, 0, 0, 0};

inline constexpr i32 attackLevelCap = 8;
inline constexpr i32 fullPhase = 66;

// What a rook or cannon gains by pinning a piece: knights are worth more to pin than cannons,
// and a cannon (which needs a screen) can only usefully pin a knight.
inline constexpr std::array<i32, 48> pinValue = [] {
  std::array<i32, 48> value{};
  for (int side = 0; side < 2; ++side) {
    int base = (side + 1) * 16;
    value[base + 5] = value[base + 6] = 2;
    value[base + 7] = value[base + 8] = 1;
  }
  return value;
}();

// Pin bonus by the distance from the pinned piece to the piece behind it, 1 to 8 squares.
inline constexpr i8 pinBonusAlongFile[8] = {40, 36, 32, 28, 24, 20, 16, 12};
inline constexpr i8 pinBonusAlongRank[8] = {36, 32, 28, 24, 20, 16, 12, 0};

// Indexed by (square behind - square of the pinned piece) + 256.
inline constexpr std::array<i8, 512> pinBonus = [] {
  std::array<i8, 512> bonus{};
  for (int distance = 1; distance <= 8; ++distance) {
    bonus[256 + 16 * distance] = bonus[256 - 16 * distance] = pinBonusAlongFile[distance - 1];
    bonus[256 + distance] = bonus[256 - distance] = pinBonusAlongRank[distance - 1];
  }
  return bonus;
}();

// The palace centres, e8 and e1.
inline constexpr int palaceCentreBlack = 71;
inline constexpr int palaceCentreRed = 183;

// A knight on the board's edge or on a palace centre has few ways out, so a destination there
// never counts as a good one.
inline constexpr std::array<u8, 256> knightPoorSquare = [] {
  std::array<u8, 256> poor{};
  for (int rank = 3; rank <= 12; ++rank) {
    for (int file = 3; file <= 11; ++file) {
      if (rank == 3 || rank == 12 || file == 3 || file == 11) poor[rank * 16 + file] = 1;
    }
  }
  poor[palaceCentreBlack] = poor[palaceCentreRed] = 1;
  return poor;
}();

}  // namespace zem
