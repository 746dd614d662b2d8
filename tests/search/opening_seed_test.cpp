/*
 * Checks the opening entries that a newly made engine already holds in its hash table.
 * SeededEntries looks up the start position and six first cannon moves, so two engines can be
 * compared entry by entry and each position with its mirror. The last test clears the table, puts
 * the process-wide generator in a chosen state and seeds again to reach one particular draw.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "search_fixture.h"

namespace zem {
namespace {

using testing::M;

struct Seeded {
  Move move;
  i16 score;
  bool operator==(const Seeded&) const = default;
};

// The entry of the start position and of the positions after the first cannon moves.
std::vector<Seeded> SeededEntries(MainSearch& engine) {
  std::vector<Seeded> found;
  // Mirrored first moves stand side by side after the start position, at indexes 1 and 2, 3 and 4,
  // 5 and 6. The mirror check below steps by two and depends on this order.
  for (std::string_view first : {"", "b2e2", "h2e2", "b2d2", "h2f2", "b2f2", "h2d2"}) {
    engine.thread.position.loadFen(StartFen);
    if (!first.empty()) engine.thread.position.makeMove(M(first));
    const std::optional<HashEntry> e = engine.shared.hashTable.FindEntry(engine.thread.position);
    // A position without an entry still takes a slot, so the indexes keep their meaning.
    found.push_back(e ? Seeded{e->move, e->upperScore} : Seeded{NoMove, 0});
  }
  return found;
}

TEST(OpeningSeed, EveryStartSeedsTheSameEntries) {
  auto first = testing::MakeEngine(16);
  auto second = testing::MakeEngine(16);
  const std::vector<Seeded> entries = SeededEntries(*first);
  EXPECT_EQ(entries, SeededEntries(*second));
  EXPECT_EQ(first->shared.hashTable.seeded, 1);
  // Fixed by the zero-seeded generator and the order of the draws, whatever the compiler.
  EXPECT_EQ(entries[0], (Seeded{M("f0e1"), -1})) << moveToText(entries[0].move);
  first->thread.position.loadFen(StartFen);
  const std::optional<HashEntry> start = first->shared.hashTable.FindEntry(first->thread.position);
  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(start->upperScore, start->lowerScore);
  EXPECT_EQ(start->depthWord, (1u << 4) | (1u << 10)) << "an exact score at depth 1";
  for (std::size_t i = 1; i < entries.size(); i += 2) {
    EXPECT_EQ(entries[i].move == NoMove, entries[i + 1].move == NoMove) << "a position and its mirror";
    if (entries[i].move != NoMove) {
      EXPECT_EQ(entries[i + 1].move, mirrorMove(entries[i].move));
    }
  }
}

TEST(OpeningSeed, APickOfTheRightElephantLeavesTheLeftOneForTheStartPosition) {
  auto engine = testing::MakeEngine(16);
  // Find a generator state whose first draw picks g0e2 (index 0 of 17).
  i32 seed = 0;
  for (; seed < 256; ++seed) {
    RandomPair probe;
    probe.reseed(static_cast<u8>(seed));
    if (probe.next32() % 17 == 0) break;
  }
  ASSERT_LT(seed, 256);
  // MakeEngine has already seeded this table, so it is emptied first. The reseed comes directly
  // before the seeding, because a draw in between would use up the one the probe found.
  engine->shared.hashTable.ClearHashTable();
  processRandomPair().reseed(static_cast<u8>(seed));
  engine->shared.hashTable.SeedOpeningEntries();
  engine->thread.position.loadFen(StartFen);
  const std::optional<HashEntry> e = engine->shared.hashTable.FindEntry(engine->thread.position);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->move, M("c0e2"));
}

}  // namespace
}  // namespace zem
