// The memory of a large table: allocated on huge-page boundaries without being written, and
// written in full on several threads, so that all of its pages are in memory.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/zeroed_memory.h"
#include "tests/support/resident_pages.h"

namespace zem {
namespace {

constexpr std::size_t Mb = std::size_t{1} << 20;
constexpr std::size_t HugePage = 2 * Mb;

std::size_t NonZeroBytes(const unsigned char* block, std::size_t bytes) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < bytes; ++i) count += block[i] != 0;
  return count;
}

TEST(TableMemoryTest, AllocationsAreZeroedAndLargeOnesStartOnAHugePage) {
  struct Case {
    std::size_t count, size;
  };
  const Case cases[] = {
      {1, 1}, {1000, 32}, {1, HugePage - 1}, {HugePage / 32, 32}, {3 * HugePage + 5, 1}, {16 * Mb / 32, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " x " << c.size);
    auto* block = static_cast<unsigned char*>(MxAllocateTable(c.count, c.size));
    ASSERT_NE(block, nullptr);
    const std::size_t bytes = c.count * c.size;
    if (bytes >= HugePage) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % HugePage, 0u);
    }
    EXPECT_EQ(NonZeroBytes(block, bytes), 0u);
    std::memset(block, 0xA5, bytes);
    MxFreeTable(block);
  }
  EXPECT_EQ(MxAllocateTable(SIZE_MAX / 16, 32), nullptr) << "the size overflows";
}

// A fresh block is not written by the allocator: a table that replaces another is written only
// after the old one is freed, so that the two never hold memory together.
TEST(TableMemoryTest, AFreshLargeBlockTakesNoMemoryUntilItIsWritten) {
  const std::size_t bytes = 192 * Mb;
  auto* block = static_cast<unsigned char*>(MxAllocateTable(bytes, 1));
  ASSERT_NE(block, nullptr);
  const testing::Residency before = testing::ResidencyOf(block, bytes);
  ASSERT_GT(before.pages, 0u) << "the system does not say which pages are in memory";
  // A checking allocator (the address sanitizer's) may fill the first page of any block.
  EXPECT_LE(before.inMemory, 1u);
  MxZeroMemory(block, bytes, 4);
  const testing::Residency after = testing::ResidencyOf(block, bytes);
  EXPECT_EQ(after.inMemory, after.pages);
  MxFreeTable(block);
}

// Every other 4 MB of a 192 MB block used, as a game uses a table here and there: after the
// clear, on any number of threads, every byte is zero and every page is in memory, the unused
// ones too, so that no search has to wait for the system to fault them in.
TEST(TableMemoryTest, ALargeClearZeroesEveryByteAndLeavesEveryPageInMemory) {
  const std::size_t bytes = 192 * Mb;
  const std::size_t stretch = 4 * Mb;
  for (unsigned threads : {1u, 2u, 3u, 16u}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    auto* block = static_cast<unsigned char*>(MxAllocateTable(bytes, 1));
    ASSERT_NE(block, nullptr);
    for (std::size_t at = 0; at < bytes; at += 2 * stretch) std::memset(block + at, 0xA5, stretch);
    MxZeroMemory(block, bytes, threads);
    const testing::Residency residency = testing::ResidencyOf(block, bytes);
    ASSERT_GT(residency.pages, 0u);
    EXPECT_EQ(residency.inMemory, residency.pages);
    EXPECT_EQ(NonZeroBytes(block, bytes), 0u);
    MxFreeTable(block);
  }
}

}  // namespace
}  // namespace zem
