#pragma once

// Static exchange evaluation: what a move wins or loses on its target square when both sides
// then capture there in turn, each free to stop, with the pieces' own ways of capturing
// (cannon screens, knight legs, elephants and advisors in their own ground) as the board
// changes with each capture, and only captures that leave the capturer's king safe (the kings'
// facing rule included). Weighed by MaterialValueOfType. Every capture order is considered,
// cheapest capturer first, since in Xiangqi the order can matter: a capturer leaving its
// square may make or unmake a cannon's screen.

#include "board/position.h"
#include "board/types.h"
#include "support/int_types.h"

namespace zem {

// The value of the exchange the move starts, for its mover. The move is assumed legal; a quiet
// move offers its piece to the captures that follow. The position is left as it was.
i32 staticExchange(Position& position, Move move);

// Whether staticExchange(position, move) >= threshold, searched with a window that settles
// most moves at once.
bool staticExchangeAtLeast(Position& position, Move move, i32 threshold);

}  // namespace zem
