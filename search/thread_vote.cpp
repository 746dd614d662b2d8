#include "search/thread_vote.h"

#include <algorithm>
#include <vector>

namespace zem {

namespace {

// One word, so that the main thread reads a result whole while the thread writes the next:
// the move in bits 0..15, the score offset to unsigned in 16..31, the depth in 32..47, and bit 48
// set for a result.
constexpr u64 ResultPresent = u64{1} << 48;
constexpr i32 ScoreOffset = 32768;

}  // namespace

void RecordRootResult(ThreadSearch& thread, Move move, i32 score, i32 depth) {
  const u64 word = u64{static_cast<u16>(move)} | (u64{static_cast<u16>(score + ScoreOffset)} << 16) |
                   (u64{static_cast<u16>(depth)} << 32) | ResultPresent;
  thread.rootResult.store(word, std::memory_order_relaxed);
}

ThreadResult RootResultOf(const ThreadSearch& thread) {
  const u64 word = thread.rootResult.load(std::memory_order_relaxed);
  if ((word & ResultPresent) == 0) return {};
  return {static_cast<Move>(word & 0xFFFF), static_cast<i32>((word >> 16) & 0xFFFF) - ScoreOffset,
          static_cast<i32>((word >> 32) & 0xFFFF)};
}

void ClearRootResult(ThreadSearch& thread) { thread.rootResult.store(0, std::memory_order_relaxed); }

Move VoteBestMove(std::span<const ThreadResult> results) {
  i32 lowest = Infinity;
  for (const ThreadResult& r : results) {
    if (r.move != NoMove) lowest = std::min(lowest, r.score);
  }
  struct Tally {
    Move move;
    i64 weight;
  };
  std::vector<Tally> tallies;
  for (const ThreadResult& r : results) {
    if (r.move == NoMove) continue;
    const i64 weight = i64{r.score - lowest + VoteScoreBase} * std::max(r.depth, 1);
    auto it = std::find_if(tallies.begin(), tallies.end(), [&](const Tally& t) { return t.move == r.move; });
    if (it == tallies.end()) {
      tallies.push_back({r.move, weight});
    } else {
      it->weight += weight;
    }
  }
  Move best = NoMove;
  i64 bestWeight = -1;
  for (const Tally& t : tallies) {
    if (t.weight > bestWeight) {
      best = t.move;
      bestWeight = t.weight;
    }
  }
  return best;
}

}  // namespace zem
