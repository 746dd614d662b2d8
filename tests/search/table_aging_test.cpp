// The table's age: entries of earlier searches give way first, a search's own reads keep an
// entry, hashfull counts the running search alone, and without aging nothing of this applies.
#include <gtest/gtest.h>

#include <vector>

#include "search/hash_table.h"
#include "search/pruning.h"
#include "search_fixture.h"

namespace zem {
namespace {

using testing::M;

// Five positions two plies from the start whose entries compete for one four-slot bucket of a
// 32-entry table.
class AgingBucket : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = testing::MakeEngine(10);
    table().ClearHashTable();
    group = testing::LinesSharingABucket(engine->thread.position, table(), 5);
    ASSERT_EQ(group.size(), 5u);
  }
  HashTable& table() { return engine->shared.hashTable; }
  // Plays the moves to position i, calls what with it, and takes them back.
  template <typename F>
  void At(i32 i, F what) {
    Position& p = engine->thread.position;
    ASSERT_TRUE(p.makeMove(group[i].first));
    ASSERT_TRUE(p.makeMove(group[i].second));
    what(p);
    p.unmakeMove();
    p.unmakeMove();
  }
  bool Stored(i32 i) {
    bool found = false;
    At(i, [&](Position& p) { found = table().FindEntry(p).has_value(); });
    return found;
  }
  std::unique_ptr<MainSearch> engine;
  std::vector<testing::TwoPlyLine> group;
};

struct AgingStore {
  i32 search;  // which search stores it: 1 or 2
  i32 depth;
  bool probedInSecond;  // the second search reads it before the fifth store
};

struct AgingCase {
  const char* name;
  bool aging;
  AgingStore stores[4];
  i32 evicted;  // which of the four gives way to the fifth position
};

// The fifth position is stored by the second search at depth 1 without a move.
const AgingCase AgingCases[] = {
    {"an entry of the earlier search goes before shallower ones of this search",
     true,
     {{1, 20, false}, {2, 1, false}, {2, 2, false}, {2, 3, false}},
     0},
    {"the same bucket without aging gives up the shallowest",
     false,
     {{1, 20, false}, {2, 1, false}, {2, 2, false}, {2, 3, false}},
     1},
    {"among earlier entries the shallower goes first",
     true,
     {{2, 1, false}, {1, 30, false}, {1, 12, false}, {2, 2, false}},
     2},
    {"an earlier entry this search has read counts as this search's",
     true,
     {{1, 20, true}, {2, 1, false}, {2, 2, false}, {2, 3, false}},
     1},
    {"all four of this search: the shallowest goes, as without aging",
     true,
     {{2, 9, false}, {2, 4, false}, {2, 7, false}, {2, 5, false}},
     1},
};

TEST_F(AgingBucket, EntriesOfEarlierSearchesGiveWayBeforeDeeperOnesOfThisSearch) {
  for (const AgingCase& c : AgingCases) {
    table().ClearHashTable();
    for (i32 search = 1; search <= 2; ++search) {
      table().BeginSearch(c.aging);
      for (i32 i = 0; i < 4; ++i) {
        if (c.stores[i].search != search) continue;
        At(i, [&](Position& p) { table().StoreHash(p, BoundExact, 40, c.stores[i].depth, M("a3a4")); });
      }
    }
    for (i32 i = 0; i < 4; ++i) {
      if (!c.stores[i].probedInSecond) continue;
      At(i, [&](Position& p) {
        ProbeResult result;
        table().ProbeHash(p, -Infinity, Infinity, 1, true, result);
        EXPECT_EQ(result.move, M("a3a4")) << c.name;
      });
    }
    At(4, [&](Position& p) { table().StoreHash(p, BoundLower, 40, 1, NoMove); });
    EXPECT_TRUE(Stored(4)) << c.name;
    for (i32 i = 0; i < 4; ++i) EXPECT_EQ(Stored(i), i != c.evicted) << c.name << ": position " << i;
  }
}

// An entry keeps its bounds across searches: age decides only what gives way, and a later
// search still reads the earlier one's results.
TEST_F(AgingBucket, AnEarlierSearchsEntryStillAnswersProbes) {
  table().BeginSearch(true);
  At(0, [&](Position& p) { table().StoreHash(p, BoundLower, 70, 8, M("a3a4")); });
  table().BeginSearch(true);
  At(0, [&](Position& p) {
    ProbeResult result;
    EXPECT_EQ(table().ProbeHash(p, 69, 70, 8, false, result), 70);
    EXPECT_EQ(result.entryDepth, 8);
  });
}

// The generation comes back round without ever being 0, the stamp of empty slots.
TEST(TableAging, GenerationsCycleAndNeverStampEntriesAsEmptyOnes) {
  HashTable table;
  for (i32 search = 0; search < 3 * HashTable::GenerationCount; ++search) {
    table.BeginSearch(true);
    EXPECT_GE(table.generation, 1);
    EXPECT_LT(table.generation, HashTable::GenerationCount);
  }
  const u8 kept = table.generation;
  table.BeginSearch(false);
  EXPECT_EQ(table.generation, kept) << "a search without aging leaves the generation";
}

TEST(TableAging, OnAtEveryLevelButNone) {
  EXPECT_FALSE(LevelParamsFor(PruningNone).table.aging);
  for (i32 level = PruningSmall; level <= PruningLarge; ++level)
    EXPECT_TRUE(LevelParamsFor(level).table.aging) << level;
}

// Whether main slot index holds an entry: an empty slot is all zeros. Read after the search's
// threads have stopped.
bool SlotInUse(const HashTable& table, u32 index) {
  const HashSlot& slot = table.entries[index];
  return (slot.word[0] | slot.word[1] | slot.word[2] | slot.word[3]) != 0;
}

// Of the thousand slots that hashfull samples in a table of 1024.
i32 SlotsInUse(const HashTable& table) {
  i32 used = 0;
  for (u32 i = 0; i < 1000; ++i) used += SlotInUse(table, i) ? 1 : 0;
  return used;
}

// hashfull after the driver's searches: a new search starts from nothing however full the table
// is, and counts its own entries as it goes; at level none it counts every entry in use.
TEST(TableAging, HashfullCountsOnlyTheRunningSearchsEntries) {
  for (i32 level : {PruningLarge, PruningNone}) {
    auto engine = testing::MakeEngine(15, level);
    HashTable& table = engine->shared.hashTable;
    engine->shared.settings.useBook = false;
    engine->shared.limits.mode = ModeDepth;
    engine->shared.limits.depthLimit = 6;
    engine->thread.position.loadFen(StartFen);
    table.ClearHashTable();
    RunSearch(*engine);
    const i32 first = table.FullPermille();
    EXPECT_GT(first, 300) << level;
    EXPECT_EQ(first, SlotsInUse(table)) << level << ": all entries are the first search's";

    table.BeginSearch(LevelParamsFor(level).table.aging);
    EXPECT_EQ(table.FullPermille(), level == PruningNone ? first : 0) << level;

    // An endgame shares no positions with the opening: what the second search counts is what it
    // stored, less than all that is in use.
    engine->thread.position.loadFen("3aka3/9/9/9/4P4/9/9/9/9/3K1R3 w - - 0 1");
    engine->shared.limits.depthLimit = 3;
    RunSearch(*engine);
    const i32 second = table.FullPermille();
    const i32 used = SlotsInUse(table);
    EXPECT_GT(second, 0) << level;
    if (level == PruningNone) {
      EXPECT_EQ(second, used) << "without aging every entry counts";
    } else {
      EXPECT_LT(second, used) << "the opening's entries are not this search's";
    }
  }
}

}  // namespace
}  // namespace zem
