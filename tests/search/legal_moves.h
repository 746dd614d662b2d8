#pragma once

// The legal moves of a position, for tests that walk or count them.

#include <vector>

#include "board/movegen.h"
#include "board/position.h"

namespace zem::testing {

inline std::vector<Move> LegalMoves(Position& position) {
  MoveEntry list[MaxMoveEntries];
  i32 count = generateCaptures(position, list);
  count += generateQuietMoves(position, list + count);
  std::vector<Move> legal;
  for (i32 i = 0; i < count; ++i) {
    if (position.makeMove(list[i].move)) {
      position.unmakeMove();
      legal.push_back(list[i].move);
    }
  }
  return legal;
}

}  // namespace zem::testing
