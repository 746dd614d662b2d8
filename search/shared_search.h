#pragma once

// What every thread of a search reads: the options, the limits of the "go", the banned moves,
// the transposition table, the clock and the flag that tells the helper threads to stop. The
// main search owns it; between searches only the protocol changes it.

#include <atomic>
#include <memory>
#include <vector>

#include "eval/nnue/network.h"
#include "search/engine_settings.h"
#include "search/hash_table.h"
#include "search/search_limits.h"
#include "support/int_types.h"
#include "support/stopwatch.h"

namespace zem {

struct SharedSearch {
  EngineSettings settings;
  SearchLimits limits;
  std::vector<u32> bannedMoves;
  HashTable hashTable;
  // The network of knowledge large; null when there is none (large then plays medium).
  std::shared_ptr<const nnue::Network> network = nnue::DefaultNetwork();
  MxStopwatch timer;  // started by the main search; the limits count from it
  // Set when the main search has answered: each helper stops at its next input poll.
  std::atomic<bool> helpersStop{false};
  // Counts the new games: a thread's correction history, which outlives its searches, is cleared
  // when it first searches in a game it has not seen.
  u32 gameNumber = 0;
};

}  // namespace zem
