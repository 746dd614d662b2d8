#pragma once

// Which enemy pieces a move chases, by the rules of play: a chase is a new, legal threat to
// capture a piece that the victim's side could not answer by recapturing (or that is worth
// more than its attacker).

#include "board/types.h"
#include "rules/plain_board.h"
#include "support/int_types.h"

namespace zem::rules {

// Piece numbers as bits: bit p for piece p.
using PieceSet = u64;

constexpr PieceSet PieceBit(u8 piece) { return PieceSet{1} << piece; }

// The enemy pieces that the move from `before` to `after` chases; the mover is the side of the
// piece that moved. A capture chases nothing.
PieceSet ChasedPieces(const PlainBoard& before, const PlainBoard& after, Side mover);

}  // namespace zem::rules
