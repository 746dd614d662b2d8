// The memory of a large table: allocated on huge-page boundaries without being written, and
// cleared on several threads at the cost of the pages in use.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/zeroed_memory.h"

namespace zem {
namespace {

constexpr std::size_t Mb = std::size_t{1} << 20;
constexpr std::size_t HugePage = 2 * Mb;

// Which pages of the page-aligned block are in memory.
std::vector<bool> ResidentPages(const unsigned char* block, std::size_t bytes) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> flags(bytes / page);
  if (mincore(const_cast<unsigned char*>(block), bytes, flags.data()) != 0) return {};
  std::vector<bool> resident(flags.size());
  for (std::size_t i = 0; i < flags.size(); ++i) resident[i] = (flags[i] & 1) != 0;
  return resident;
}

std::size_t NonZeroBytes(const unsigned char* block, std::size_t bytes) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < bytes; ++i) count += block[i] != 0;
  return count;
}

TEST(TableMemoryTest, AllocationsAreZeroedAndLargeOnesStartOnAHugePage) {
  struct Case {
    std::size_t count, size;
  };
  const Case cases[] = {{1, 1}, {1000, 32}, {1, HugePage - 1}, {HugePage / 32, 32}, {3 * HugePage + 5, 1}, {16 * Mb / 32, 32}};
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
    std::free(block);
  }
  EXPECT_EQ(MxAllocateTable(SIZE_MAX / 16, 32), nullptr) << "the size overflows";
}

// Every other 4 MB of a 192 MB block used, as a game uses a table here and there: after the
// clear, on any number of threads, every byte is zero, the used pages are still in memory (written
// over, so that the search does not fault them in again) and the unused ones still are not.
TEST(TableMemoryTest, ALargeClearWritesOverTheUsedPagesAndLeavesTheOthersUnused) {
  const std::size_t bytes = 192 * Mb;
  const std::size_t stretch = 4 * Mb;
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  for (unsigned threads : {1u, 2u, 3u, 16u}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    auto* block = static_cast<unsigned char*>(MxAllocateTable(bytes, 1));
    ASSERT_NE(block, nullptr);
    for (std::size_t at = 0; at < bytes; at += 2 * stretch) std::memset(block + at, 0xA5, stretch);
    MxZeroMemory(block, bytes, threads);
    const std::vector<bool> resident = ResidentPages(block, bytes);
    ASSERT_EQ(resident.size(), bytes / page);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < resident.size(); ++i) {
      const bool used = (i * page / stretch) % 2 == 0;
      wrong += resident[i] != used;
    }
    EXPECT_EQ(wrong, 0u) << "pages whose residency changed";
    EXPECT_EQ(NonZeroBytes(block, bytes), 0u);
    std::free(block);
  }
}

TEST(TableMemoryTest, ThePhysicalMemoryIsKnown) {
  const std::size_t memory = MxPhysicalMemoryBytes();
  EXPECT_GE(memory, 64 * Mb);
  EXPECT_EQ(memory % static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), 0u);
}

}  // namespace
}  // namespace zem
