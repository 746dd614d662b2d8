#pragma once

// The per-side terms of the evaluation stages after material. Each fills terms[side] for both
// sides (starting from 0); the driver adds the side to move's term and subtracts the other.

#include "support/int_types.h"

namespace zem {

struct Position;

using SideTerms = i32[2];

// Cannons aimed at the enemy palace and weak king or advisor placements.
void PalaceThreatTerms(const Position& position, SideTerms terms);
// Rooks and cannons pinning an undefended knight or cannon against the king or a rook.
void PinTerms(const Position& position, SideTerms terms);
// Empty squares each side's rooks can move to.
void RookMobilityTerms(const Position& position, SideTerms terms);
// Penalties for knights with fewer than two safe destinations.
void KnightMobilityTerms(const Position& position, SideTerms terms);

}  // namespace zem
