#pragma once

// The board as the rules of play read it: its 90 points and the capture and check tests on
// them, written from the rules rather than for speed, so that what they rule is easy to check.

#include <array>

#include "board/board_index.h"
#include "board/position.h"
#include "board/types.h"
#include "support/int_types.h"

namespace zem::rules {

// The board as its 90 points by the board index (board/board_index.h), each holding the piece
// number of board/types.h (its identity across moves) or 0.
struct PlainBoard {
  std::array<u8, BoardIndexCount> cells{};
};

// Red's half is ranks 0..4.
constexpr bool OnOwnHalf(int cell, Side side) {
  return side == Red ? RankOfBoardIndex(cell) <= 4 : RankOfBoardIndex(cell) >= 5;
}

PlainBoard PlainBoardOf(const Position& position);

// Whether the piece on `from` may capture the enemy piece on `to` by its moves alone.
bool CanCapture(const PlainBoard& board, int from, int to);
// Whether the side's king is attacked, facing kings included.
bool KingAttacked(const PlainBoard& board, Side side);
// A capture that leaves the capturer's own king safe.
bool LegalCapture(const PlainBoard& board, int from, int to);
// The board after the piece on `from` moves to `to`, taking what stood there.
PlainBoard AfterCapture(const PlainBoard& board, int from, int to);

}  // namespace zem::rules
