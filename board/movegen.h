#pragma once

// The three move generators and the capture ordering score. None tests whether the mover's king
// is left attacked: callers make each move with makeMove and drop what it refuses. The order of
// the entries is fixed (the picker keeps generation order among equal scores).

#include "board/position.h"
#include "board/types.h"
#include "support/int_types.h"

namespace zem {

struct MoveEntry {
  Move move;
  u16 orderScore;
};
static_assert(sizeof(MoveEntry) == 4, "a move entry is one 32-bit word");

// The largest number of entries any generator, or captures followed by quiet moves into one
// list, can write. A side has at most 1 king, 2 advisors, 2 bishops, 2 knights, 2 rooks,
// 2 cannons and 5 pawns (the FEN reader places no more). Bounding each piece's moves:
// king 4, advisor 4, bishop 4, knight 8, rook or cannon 17 (8 other squares on its rank and 9
// on its file, at most one move per square), pawn 3: 4 + 8 + 8 + 16 + 34 + 34 + 15 = 119.
// Captures and quiet moves are disjoint, and the evasion generator writes each move at most
// once and only pseudo-legal moves, so every list stays within 119 entries.
constexpr i32 MaxGeneratedMoves = 119;
// Room to give a list: the bound rounded up to the list size the search uses.
constexpr i32 MaxMoveEntries = 128;
static_assert(MaxGeneratedMoves <= MaxMoveEntries);

// Each appends to list and returns the number of entries written.
i32 generateCaptures(const Position& position, MoveEntry* list);
i32 generateQuietMoves(const Position& position, MoveEntry* list);
// The candidate answers to the check described by info (checkerCount at least 1).
i32 generateEvasions(const Position& position, MoveEntry* list, const CheckInfo& info);

// Order score of a move computed before it is made: 0 for an empty destination, else
// 20000..20205 by the victim's value, the mover's value and whether the victim is defended.
u16 CaptureOrderScore(const Position& position, Move move);

}  // namespace zem
