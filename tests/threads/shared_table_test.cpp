// The transposition table written and read by several threads at once: every entry a reader
// finds is whole, one write's lock with that write's move, bounds and depths.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "search/hash_table.h"
#include "tests/search/search_fixture.h"

namespace zem::testing {
namespace {

constexpr i32 Writers = 4;
constexpr u32 Positions = 64;
constexpr i32 Rounds = 400000;

// What every store of synthetic position i writes; a reader derives it back from the lock.
struct Stored {
  Move move;
  i32 score;
  i32 depth;
};

Stored StoredFor(u32 i) {
  return {static_cast<Move>(0x0101 + i), static_cast<i32>(i % 1500) - 750, static_cast<i32>(1 + i % 60)};
}

u64 Mix(u64 x) {
  x ^= x >> 31;
  x *= 0x9E3779B97F4A7C15ull;
  return x ^ (x >> 29);
}

// Position i as the table sees it: one of four keys, so that all threads write the same few
// slots all the time, and a lock of its own.
void MakeSynthetic(Position& position, u32 i) {
  position.key = Mix(i) & 3;
  position.lock[0] = (u64{i} << 32) | 0x5A5A5A5Au;
  position.lock[1] = Mix(i + 1) | 1;
  position.searchPly = 0;
}

TEST(SharedTable, ThreadsNeverReadAMixedEntry) {
  auto engine = MakeEngine(HashTable::MinLog2Bytes);
  HashTable& table = engine->shared.hashTable;
  table.ClearHashTable();
  std::atomic<u64> found{0};
  std::atomic<u64> mixed{0};
  std::vector<std::thread> threads;
  for (i32 t = 0; t < Writers; ++t) {
    threads.emplace_back([&table, &found, &mixed, t] {
      auto position = std::make_unique<Position>();
      u64 state = Mix(static_cast<u64>(t) + 77);
      for (i32 round = 0; round < Rounds; ++round) {
        state = Mix(state + static_cast<u64>(round));
        const u32 i = static_cast<u32>(state % Positions);
        MakeSynthetic(*position, i);
        const Stored s = StoredFor(i);
        if (round % 2 == 0) {
          table.StoreHash(*position, BoundExact, s.score, s.depth, s.move);
          continue;
        }
        const std::optional<HashEntry> e = table.FindEntry(*position);
        if (!e) continue;
        found.fetch_add(1, std::memory_order_relaxed);
        const u32 depthWord = (StoredDepth(s.depth) << 4) | (StoredDepth(s.depth) << 10);
        if (e->move != s.move || e->upperScore != s.score || e->lowerScore != s.score || e->depthWord != depthWord) {
          mixed.fetch_add(1, std::memory_order_relaxed);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mixed.load(), 0u);
  EXPECT_GT(found.load(), 0u);
}

}  // namespace
}  // namespace zem::testing
