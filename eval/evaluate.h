#pragma once

#include "support/int_types.h"

namespace zem {

struct Position;

// Blends the constant evaluation boards by the root's game phase and attack levels into the
// position's evaluation area and recomputes both sides' sideScore. Called once per search, on
// the root, before the first move is made on it.
void PrepareEvaluation(Position& position);

// Static score from the side to move's point of view. Returns early with the bound
// v + margin or v - margin once the running score lies that far outside (alpha, beta).
i32 Evaluate(const Position& position, i32 alpha, i32 beta);

}  // namespace zem
