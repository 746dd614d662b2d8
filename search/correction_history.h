#pragma once

// Correction history: how far searches have found the static evaluation off in positions with the
// same pawns, and with the same material, by side to move. Each table keeps a running average of
// the error in sixteenths of a unit; the static score a search's pruning reads is the evaluation
// plus the mean of the two corrections.

#include <array>

#include "board/position.h"
#include "board/types.h"
#include "search/hash_table.h"
#include "search/scores.h"
#include "support/int_types.h"
#include "support/split_mix.h"

namespace zem {

constexpr i32 CorrectionSize = 16384;  // entries per side and table, a power of two
constexpr i32 CorrectionGrain = 16;    // an entry counts sixteenths of a unit
constexpr i32 CorrectionLimit = 64 * CorrectionGrain;
// The error a single search may teach, in units, and the heaviest weight of one (of 256).
constexpr i32 CorrectionErrorLimit = 64;
constexpr i32 CorrectionMaxWeight = 16;

struct CorrectionHistory {
  i16 pawn[2][CorrectionSize];
  i16 material[2][CorrectionSize];
};

// One random word per square and side for the pawn key.
constexpr std::array<u64, 2 * BoardSquares> PawnSquareKeys = [] {
  std::array<u64, 2 * BoardSquares> t{};
  for (i32 i = 0; i < 2 * BoardSquares; ++i) t[i] = SplitMix64(static_cast<u64>(i));
  return t;
}();

// The squares of both sides' pawns, whichever pawn stands on each.
inline u64 PawnKey(const Position& position) {
  u64 key = 0;
  for (Side side = Black; side <= Red; ++side) {
    const i32 base = sidePieceBase(side) + PawnBase;
    for (i32 p = base; p < base + 5; ++p) {
      const Square square = position.pieceSquare[p];
      if (square != 0) key ^= PawnSquareKeys[side * BoardSquares + square];
    }
  }
  return key;
}

// Which pieces of each side are on the board.
inline u64 MaterialKey(const Position& position) {
  return SplitMix64(position.materialBits[0] | (u64{position.materialBits[1]} << 32));
}

// A node's two entries.
struct CorrectionSlots {
  i16* pawn = nullptr;
  i16* material = nullptr;
};

inline CorrectionSlots CorrectionSlotsOf(CorrectionHistory& history, const Position& position, bool pawn,
                                         bool material) {
  CorrectionSlots slots;
  const Side side = position.side();
  if (pawn) slots.pawn = &history.pawn[side][PawnKey(position) & (CorrectionSize - 1)];
  if (material) slots.material = &history.material[side][MaterialKey(position) & (CorrectionSize - 1)];
  return slots;
}

// The evaluation corrected by the slots in use, kept outside the mate scores.
inline i32 CorrectedScore(i32 raw, const CorrectionSlots& slots) {
  i32 sum = 0;
  i32 used = 0;
  for (const i16* slot : {slots.pawn, slots.material}) {
    if (slot != nullptr) {
      sum += *slot;
      ++used;
    }
  }
  if (used == 0) return raw;
  const i32 v = raw + sum / (used * CorrectionGrain);
  return v < -MateZone + 1 ? -MateZone + 1 : v > MateZone - 1 ? MateZone - 1 : v;
}

// One entry learns an error (search result less the raw evaluation) found at a depth: a running
// average, the deeper search weighing more.
constexpr void LearnCorrection(i16& entry, i32 error, i32 depth) {
  const i32 e = (error < -CorrectionErrorLimit  ? -CorrectionErrorLimit
                 : error > CorrectionErrorLimit ? CorrectionErrorLimit
                                                : error) *
                CorrectionGrain;
  const i32 w = depth + 1 < CorrectionMaxWeight ? depth + 1 : CorrectionMaxWeight;
  const i32 v = (entry * (256 - w) + e * w) / 256;
  entry = static_cast<i16>(v < -CorrectionLimit ? -CorrectionLimit : v > CorrectionLimit ? CorrectionLimit : v);
}

inline void LearnCorrections(const CorrectionSlots& slots, i32 error, i32 depth) {
  if (slots.pawn != nullptr) LearnCorrection(*slots.pawn, error, depth);
  if (slots.material != nullptr) LearnCorrection(*slots.material, error, depth);
}

// Whether a node's result tells how far its evaluation was off: not a mate, not decided by a
// capture, and a bound that lies on the far side of the corrected score, the entries' present
// estimate (a lower bound between the evaluation and a larger corrected score would pull the
// entries down, against what it shows).
constexpr bool TeachesCorrection(i32 best, i32 bound, i32 corrected, bool bestIsCapture) {
  if (bestIsCapture || best <= -MateZone || best >= MateZone) return false;
  if (bound == BoundLower && best <= corrected) return false;  // a lower bound below the estimate
  if (bound == BoundUpper && best >= corrected) return false;  // an upper bound above it
  return true;
}

// A node's slots learn from its result (best, of that bound, from a search of that depth) how far
// its evaluation raw was off.
inline void LearnFromSearch(const CorrectionSlots& slots, i32 raw, i32 best, i32 bound, bool bestIsCapture, i32 depth) {
  if (TeachesCorrection(best, bound, CorrectedScore(raw, slots), bestIsCapture)) {
    LearnCorrections(slots, best - raw, depth);
  }
}

}  // namespace zem
