// The table's memory on Windows: large blocks are regions of their own from VirtualAlloc, on
// huge-page boundaries, given back whole by MxFreeTable, which takes the heap's blocks as well.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "support/zeroed_memory.h"

namespace zem {
namespace {

constexpr std::size_t Mb = std::size_t{1} << 20;

bool IsFreeAddress(const void* address) {
  MEMORY_BASIC_INFORMATION region{};
  return VirtualQuery(address, &region, sizeof region) == sizeof region && region.State == MEM_FREE;
}

TEST(WindowsTableMemoryTest, BlocksAreZeroedAlignedAndGivenBackWhole) {
  struct Case {
    std::size_t count, size;
  };
  const Case cases[] = {{1, 1},
                        {1000, 32},
                        {1, TableHugePageBytes - 1},
                        {TableHugePageBytes / 32, 32},
                        {3 * TableHugePageBytes + 5, 1},
                        {256 * Mb / 32, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " x " << c.size);
    auto* block = static_cast<unsigned char*>(MxAllocateTable(c.count, c.size));
    ASSERT_NE(block, nullptr);
    const std::size_t bytes = c.count * c.size;
    if (bytes >= TableHugePageBytes) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % TableHugePageBytes, 0u);
    }
    std::size_t nonZero = 0;
    for (std::size_t i = 0; i < bytes; ++i) nonZero += block[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    std::memset(block, 0xA5, bytes);
    MxFreeTable(block);
    if (bytes >= TableHugePageBytes) {
      EXPECT_TRUE(IsFreeAddress(block)) << "the region is released";
    }
  }
  EXPECT_EQ(MxAllocateTable(SIZE_MAX / 16, 32), nullptr) << "the size overflows";
}

// The allocators that tests put in the table's place hand out heap blocks, which MxFreeTable
// frees as the heap's, also one that happens to start on a huge-page boundary.
TEST(WindowsTableMemoryTest, HeapBlocksAreFreedByTheHeap) {
  for (int i = 0; i < 64; ++i) {
    void* block = std::calloc(3 * Mb + std::size_t(i) * 4096, 1);
    ASSERT_NE(block, nullptr);
    MxFreeTable(block);
  }
  MxFreeTable(nullptr);
}

// Tables of a gigabyte made and freed again and again: each one's region goes back, or the
// address space and the commit charge would run out.
TEST(WindowsTableMemoryTest, RepeatedLargeTablesDoNotAccumulate) {
  for (int i = 0; i < 32; ++i) {
    void* block = MxAllocateTable(1024 * Mb, 1);
    ASSERT_NE(block, nullptr) << i;
    static_cast<unsigned char*>(block)[i * Mb] = 1;
    MxFreeTable(block);
  }
}

}  // namespace
}  // namespace zem
