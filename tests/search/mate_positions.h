#pragma once

// Mates in one, two and three moves, with the depth that finds them and the exact score a
// search must give them.

#include "support/int_types.h"

namespace zem::testing {

struct MateCase {
  const char* fen;
  i32 depth;
  i32 score;
  const char* move;  // empty when several moves mate as fast
};

inline constexpr MateCase MateCases[] = {
    // The rook mates; the king step, which stalemates, scores the same.
    {"3k5/R8/9/9/9/9/9/9/9/4K3R w - - 0 1", 3, 27999, ""},
    // Double cannons on the centre file: the rear one checks over the front one.
    {"3aka3/9/9/9/4C4/9/1C7/9/9/3K5 w - - 0 1", 3, 27999, "b3e3"},
    {"3k5/9/9/2p6/9/9/9/9/R8/5K2R w - - 0 1", 4, 27997, ""},
    {"3k5/9/9/9/9/9/9/9/4C4/4K3R w - - 0 1", 6, 27995, ""},
};

}  // namespace zem::testing
