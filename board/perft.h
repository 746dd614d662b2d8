#pragma once

// Counting the legal move tree: the proof that generation, make and unmake keep the rules.

#include <string>

#include "board/movegen.h"
#include "board/position.h"
#include "support/int_types.h"

namespace zem {

// Captures then quiet moves that makeMove accepts, in generation order; returns the count.
i32 generateLegalMoves(Position& pos, Move* out);

// Leaf nodes of the legal move tree to the given depth (1 for depth 0).
u64 perft(Position& pos, i32 depth);

struct EvasionCheckedPerft {
  u64 nodes = 0;
  bool evasionsAgree = true;
  std::string mismatchFen;  // the first node in check whose legal evasions differ
};

// perft that also proves, at every node in check, that the legal moves among the evasions are
// exactly the legal moves.
EvasionCheckedPerft perftCheckingEvasions(Position& pos, i32 depth);

}  // namespace zem
