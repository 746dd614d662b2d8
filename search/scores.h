#pragma once

// Score conventions of every search: signed, from the side to move's point of view, in the units
// of the piece-square tables (a rook is worth about 200).

#include "support/int_types.h"

namespace zem {

constexpr i32 Infinity = 30000;        // window bound; -Infinity also means "no move searched yet"
constexpr i32 NoScore = 29999;         // hash miss or aborted search
constexpr i32 MateValue = 28000;       // mated at ply p scores p - MateValue
constexpr i32 MateZone = 27000;        // beyond +-MateZone a score is a mate score
constexpr i32 PerpetualValue = 29000;  // repetition verdicts: +-(PerpetualValue - p)
constexpr i32 DrawValue = 20;

// A score that is no mate score.
constexpr bool OutsideMateZone(i32 score) { return score > -MateZone && score < MateZone; }

// A draw is worth -20 to the side at even plies, +20 at odd ones: from the root side's point of
// view a draw is always slightly bad, so it never looks better than an equal position.
constexpr i32 DrawScoreAt(i32 ply) { return (ply & 1) ? DrawValue : -DrawValue; }
constexpr i32 MatedScoreAt(i32 ply) { return ply - MateValue; }
// The best score still reachable at a ply: mating on the next move.
constexpr i32 BestReachableAt(i32 ply) { return MateValue - 1 - ply; }

// The moves to the end of a mate score (beyond +-MateZone), negative when the side to move is
// mated. Beyond MateValue lie the verdicts of a perpetual check or chase, which end the game
// just as surely when the offender repeats once more; they count their plies the same way.
constexpr i32 MateMovesOf(i32 score) {
  const i32 size = score < 0 ? -score : score;
  const i32 plies = size < MateValue ? MateValue - size : PerpetualValue - size;
  return score > 0 ? (plies + 1) / 2 : -(plies / 2);
}

// The deepest iteration the driver runs, and the room of the per-ply search tables.
constexpr i32 MaxDepth = 164;
constexpr i32 MaxSearchPly = 200;
constexpr i32 PvRowLength = 202;

}  // namespace zem
