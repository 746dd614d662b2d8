#pragma once

// Which enemy pieces a move chases, by the rules of play: a chase is a new, legal threat to
// capture a piece that the victim's side could not answer by recapturing (or that is worth
// more than its attacker). Kept apart from the engine's own chase test, which the search reads
// and which counts fewer pieces, so that the referee can follow the rules in full.

#include <array>
#include <vector>

#include "board/position.h"
#include "board/types.h"
#include "support/int_types.h"

namespace zem::match {

// The board as 90 cells, index rank * 9 + file with rank 0 red's back rank, each holding the
// piece number of board/types.h (its identity across moves) or 0.
struct PlainBoard {
  std::array<u8, 90> cells{};
};

PlainBoard PlainBoardOf(const Position& position);

// Whether the piece on `from` may capture the enemy piece on `to` by its moves alone.
bool CanCapture(const PlainBoard& board, int from, int to);
// Whether the side's king is attacked, facing kings included.
bool KingAttacked(const PlainBoard& board, Side side);
// A capture that leaves the capturer's own king safe.
bool LegalCapture(const PlainBoard& board, int from, int to);

// The piece numbers of the enemy pieces that the move from `before` to `after` chases; the
// mover is the side of the piece that moved. A capture chases nothing.
std::vector<u8> ChasedPieces(const PlainBoard& before, const PlainBoard& after, Side mover);

}  // namespace zem::match
