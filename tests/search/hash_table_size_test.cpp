// The table's size: bounded by the machine's memory, and a size that cannot be had is refused
// with the table kept.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdlib>

#include "search/hash_table.h"
#include "search_fixture.h"
#include "support/memory_size.h"
#include "support/zeroed_memory.h"
#include "tests/support/resident_pages.h"

namespace zem {
namespace {

using testing::M;

constexpr std::size_t Mb = std::size_t{1} << 20;

// An allocator that gives no block above LimitMb megabytes.
template <std::size_t LimitMb>
void* UpTo(std::size_t count, std::size_t size) {
  return count * size > LimitMb * Mb ? nullptr : MxAllocateTable(count, size);
}

struct RefusalCase {
  const char* name;
  i32 startMb;  // 0: no table before
  ZeroedAllocator allocate;
  i32 requestMb;
  bool had;
  std::size_t resultMb;
};

const RefusalCase RefusalCases[] = {
    {"a size within the limit is had", 16, UpTo<64>, 64, true, 64},
    {"a size beyond the limit keeps the table's size", 32, UpTo<64>, 128, false, 32},
    {"so does the largest size of all", 16, UpTo<64>, INT_MAX, false, 16},
    {"with no table before, the largest smaller size that can be had", 0, UpTo<32>, 64, false, 32},
    {"shrinking is had", 64, UpTo<64>, 16, true, 16},
};

TEST(HashTableSize, ASizeThatCannotBeHadIsRefusedAndTheTableKept) {
  for (const RefusalCase& c : RefusalCases) {
    SCOPED_TRACE(c.name);
    auto engine = testing::MakeEngine(10);
    HashTable fresh;
    HashTable& table = c.startMb == 0 ? fresh : engine->shared.hashTable;
    if (c.startMb != 0) {
      ASSERT_TRUE(table.SetHashSizeMegabytes(c.startMb));
    }
    EXPECT_EQ(table.SetHashSizeMegabytes(c.requestMb, c.allocate), c.had);
    EXPECT_EQ(table.MainBytes(), c.resultMb * Mb);
    EXPECT_EQ(table.presetMask, 4095u);
    EXPECT_EQ(table.seeded, 1);
    // The table works: an entry goes in and comes back.
    Position& p = engine->thread.position;
    table.StoreHash(p, BoundExact, 5, 3, M("h2e2"));
    EXPECT_EQ(table.FindEntry(p).value_or(HashEntry{}).move, M("h2e2"));
  }
}

// A table takes its memory when it is set, not in the first search that writes it: every page is
// in memory, and nothing of the game before is left, whether the size is new or the one in hand
// (which is cleared where it is, rather than given back and faulted in anew).
TEST(HashTableSize, ASetTableHasAllItsMemoryAndNothingOfTheGameBefore) {
  auto engine = testing::MakeEngine(10);
  HashTable& table = engine->shared.hashTable;
  testing::LoadPosition(*engine, "4k4/9/9/9/9/9/9/9/9/3K1R3 w - - 0 1");
  Position& p = engine->thread.position;
  for (i32 mb : {16, 256, 256, 32}) {
    SCOPED_TRACE(mb);
    table.StoreHash(p, BoundExact, 5, 3, M("f0f8"));
    ASSERT_TRUE(table.FindEntry(p).has_value());
    const HashSlot* before = table.entries;
    const std::size_t bytesBefore = table.MainBytes();
    ASSERT_TRUE(table.SetHashSizeMegabytes(mb));
    ASSERT_EQ(table.MainBytes(), static_cast<std::size_t>(mb) * Mb);
    const testing::Residency residency = testing::ResidencyOf(table.entries, table.MainBytes());
    ASSERT_GT(residency.pages, 0u) << "the system does not say which pages are in memory";
    EXPECT_EQ(residency.inMemory, residency.pages);
    EXPECT_FALSE(table.FindEntry(p).has_value());
    if (bytesBefore == table.MainBytes()) {
      EXPECT_EQ(table.entries, before);
    }
  }
}

// The largest request asks for the largest power of two of bytes within three quarters of the
// memory the process may have.
std::size_t largestAsked = 0;
void* Recording(std::size_t count, std::size_t size) {
  if (size == sizeof(HashSlot)) largestAsked = std::max(largestAsked, count * size);
  return nullptr;
}

TEST(HashTableSize, TheLargestTableIsAPowerOfTwoWithinThreeQuartersOfTheMemory) {
  const std::size_t memory = MxAvailableMemoryBytes();
  ASSERT_GT(memory, 0u);
  const std::size_t largest = std::size_t{1} << HashTable::LargestLog2Bytes();
  EXPECT_EQ(largest, std::bit_floor(memory - memory / 4)) << "within the bounds on any machine of today";
  EXPECT_LE(largest, memory - memory / 4) << "a quarter of the memory stays free";
  EXPECT_EQ(HashTable::LargestMegabytes() * Mb, largest);
  for (i32 mb : {INT_MAX, static_cast<i32>(largest / Mb), static_cast<i32>(largest / Mb) * 2 - 1}) {
    largestAsked = 0;
    HashTable table;
    EXPECT_FALSE(table.SetHashSizeMegabytes(mb, Recording));
    EXPECT_EQ(largestAsked, largest) << mb;
  }
  EXPECT_EQ(HashTable::Log2BytesForMegabytes(100), 26);
  EXPECT_EQ(HashTable::Log2BytesForMegabytes(-7), HashTable::DefaultLog2Bytes);
}

}  // namespace
}  // namespace zem
