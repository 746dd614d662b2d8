#pragma once

// The first layer's sums for both perspectives, one per position of the line being searched.
// Making a move writes nothing here, and taking it back costs nothing: the sums of a position
// are derived when it is evaluated, from the nearest earlier position of the line whose sums are
// known, by the few feature rows each move in between adds and removes (a full refresh when
// none is near). Every slot carries the key of its position, so a slot left over from another
// line, another game or another network is never taken for the current one. The stack also
// keeps the last scores by position key, so that a position met again is not scored again.
//
// With king-bucketed features a move of a perspective's own king changes every feature of that
// perspective: its sums are then refreshed, the other perspective's still follow the move. A
// refresh starts from the sums last refreshed for the same place of that king (kept per thread
// with the pieces they were made of) and adds and removes only the rows of the pieces that
// differ, which between positions of one search are few.

#include "board/position.h"
#include "eval/nnue/network.h"
#include "eval/nnue/simd.h"
#include "support/int_types.h"

namespace zem::nnue {

struct Accumulator {
  alignas(CacheLineBytes) i16 values[2][MaxL1];  // by perspective: Black, Red
};

// Each perspective's half of the sums is known on its own: after a king move only the other
// half can be taken back to the position before it.
struct AccumulatorSlot {
  u64 key[2] = {};  // by perspective
  bool valid[2] = {};
  Accumulator sums;

  bool holds(Side perspective, u64 positionKey) const { return valid[perspective] && key[perspective] == positionKey; }
};

// Sums of one perspective refreshed with its king on one palace square, and the squares of the
// pieces they hold (0 for a piece off the board), by piece number.
struct RefreshEntry {
  alignas(CacheLineBytes) i16 values[MaxL1];
  u8 pieceSquare[32] = {};
  bool valid = false;
};

// By perspective and the place of its king (one place only for features without kings).
struct RefreshCache {
  RefreshEntry entries[2][PalaceSquares];
};

// A score the network gave a position, by the position's key.
struct ScoreSlot {
  u64 key = 0;
  i32 score = 0;
  bool valid = false;
};

// One per searching thread: a few kilobytes per slot, indexed by the history index.
struct AccumulatorStack {
  static constexpr int Slots = 128;
  // Beyond this many moves back, a refresh costs less than replaying the moves.
  static constexpr int MaxReplay = 12;
  // The search meets many positions again (each iteration repeats much of the last one's tree,
  // and lines transpose); a table this small stays in the processor's second-level cache.
  static constexpr int ScoreSlots = 1 << 14;

  Kernel kernel = BestKernel();
  const Network* network = nullptr;  // the network the valid slots were computed with
  u32 networkChecksum = 0;
  AccumulatorSlot slots[Slots];
  ScoreSlot scores[ScoreSlots];
  RefreshCache refreshes;
};

// The sums of the position computed from its pieces alone.
void RefreshAccumulator(const Network& network, const Position& position, Kernel kernel, Accumulator& sums);
// One perspective's sums of the position, from the cache's entry for its king's place, which
// then holds them.
void RefreshFromCache(const Network& network, const Position& position, Side perspective, Kernel kernel,
                      RefreshCache& cache, i16* sums);
// The sums of the current position, from the stack where it can, stored back into it.
const Accumulator& CurrentAccumulator(const Network& network, const Position& position, AccumulatorStack& stack);
// Forgets every slot and score.
void ClearAccumulators(AccumulatorStack& stack);
// Makes `network` the one the stack's slots and scores belong to, forgetting them if they were
// another's.
void UseNetwork(const Network& network, AccumulatorStack& stack);

}  // namespace zem::nnue
