#include "support/zeroed_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace zem {

namespace {

// The transparent huge page of x86-64 and most other systems; the threads' shares of a block
// are whole multiples of it, so that no share splits a huge page.
constexpr std::size_t HugePageBytes = std::size_t{2} << 20;
// Each thread beyond the first takes at least this much, or starting it costs more than it saves.
constexpr std::size_t BytesPerExtraThread = std::size_t{64} << 20;
// Pages whose residency is asked at once.
constexpr std::size_t ResidencyWindowPages = 4096;

std::size_t PageBytes() {
  const long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

// Pages that may go back to the kernel, or are written over when it refuses them.
void ReturnPages(unsigned char* begin, std::size_t bytes) {
  if (madvise(begin, bytes, MADV_DONTNEED) != 0) std::memset(begin, 0, bytes);
}

// Whole pages [begin, end) of a block the heap may have used before: runs of pages in memory are
// written over, the other runs go back to the kernel, which hands out zeroed pages when they are
// touched; so a fresh block stays untouched until its owner writes it.
void ZeroWithoutFaulting(unsigned char* begin, unsigned char* end, std::size_t page) {
  unsigned char resident[ResidencyWindowPages];
  while (begin < end) {
    const std::size_t pages = std::min<std::size_t>(static_cast<std::size_t>(end - begin) / page, ResidencyWindowPages);
    const std::size_t bytes = pages * page;
    if (mincore(begin, bytes, resident) != 0) {
      ReturnPages(begin, bytes);
    } else {
      for (std::size_t i = 0; i < pages;) {
        const bool inMemory = (resident[i] & 1) != 0;
        std::size_t j = i + 1;
        while (j < pages && ((resident[j] & 1) != 0) == inMemory) ++j;
        if (inMemory) {
          std::memset(begin + i * page, 0, (j - i) * page);
        } else {
          ReturnPages(begin + i * page, (j - i) * page);
        }
        i = j;
      }
    }
    begin += bytes;
  }
}

}  // namespace

void MxZeroMemory(void* memory, std::size_t bytes, unsigned threads) {
  auto* const begin = static_cast<unsigned char*>(memory);
  if (begin == nullptr || bytes == 0) return;
  // The shares meet on huge-page boundaries, so that no two threads fault in the same huge page.
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(begin);
  const std::uintptr_t base = start & ~(HugePageBytes - 1);
  const std::size_t span = start + bytes - base;
  const std::size_t useful = 1 + bytes / BytesPerExtraThread;
  const std::size_t count = std::max<std::size_t>(1, std::min<std::size_t>(threads, useful));
  const std::size_t share = (span / count + HugePageBytes - 1) & ~(HugePageBytes - 1);
  const auto shareStart = [&](std::size_t i) {
    return i == 0 ? begin : begin + std::min<std::size_t>(bytes, base + i * share - start);
  };
  std::vector<std::thread> helpers;
  for (std::size_t i = 1; i < count; ++i) {
    unsigned char* from = shareStart(i);
    const std::size_t length = static_cast<std::size_t>(shareStart(i + 1) - from);
    if (length == 0) break;
    try {
      helpers.emplace_back([=] { std::memset(from, 0, length); });
    } catch (...) {
      // A thread the system will not start: this one does that share too.
      std::memset(from, 0, length);
    }
  }
  std::memset(begin, 0, static_cast<std::size_t>(shareStart(1) - begin));
  for (std::thread& helper : helpers) helper.join();
}

void* MxAllocateTable(std::size_t count, std::size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  const std::size_t bytes = count * size;
  if (bytes < HugePageBytes) return std::calloc(count, size);
  const std::size_t rounded = (bytes + HugePageBytes - 1) & ~(HugePageBytes - 1);
  void* memory = std::aligned_alloc(HugePageBytes, rounded);
  if (memory == nullptr) return nullptr;
  // Fewer page faults and TLB misses on a table the search reads at random; a system without
  // transparent huge pages, or with them off, refuses and the block stays in small pages.
  madvise(memory, rounded, MADV_HUGEPAGE);
  // Fresh memory from the system is zero already and is handed back untouched; memory the heap
  // had used before is written over. The owner writes the block when it is ready to, after
  // freeing the one it replaces, so that two large blocks are never in memory at once.
  ZeroWithoutFaulting(static_cast<unsigned char*>(memory), static_cast<unsigned char*>(memory) + rounded, PageBytes());
  return memory;
}

}  // namespace zem
