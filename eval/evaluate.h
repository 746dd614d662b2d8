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

// What the blend of PrepareEvaluation is derived from; exposed for tools and tests.
struct BlendFactors {
  i32 materialWeight;  // 0 bare kings .. 66 full material
  i32 phase;           // 0 .. 66, concave in the material weight
  i32 attackLevel[2];  // by side, 0 .. attackLevelCap
};
BlendFactors ComputeBlendFactors(const Position& position);

// Every stage of Evaluate for a window no lazy test can cut.
struct EvalBreakdown {
  i32 placement;  // sideScore[mover] - sideScore[other] + tempoBonus
  i32 palace[2];  // stage terms by side
  i32 pins[2];
  i32 rookMobility[2];
  i32 knightMobility[2];
  i32 total;
};
EvalBreakdown BreakDownEvaluation(const Position& position);

}  // namespace zem
