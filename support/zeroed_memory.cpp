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

// Below this a plain fill is cheaper than the system calls and the faults that follow them.
constexpr std::size_t PageReturnThreshold = std::size_t{1} << 20;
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

// Whole pages [begin, end): runs of pages in memory are written over, so that they need no new
// fault and no new zeroing by the kernel when the search uses them again; the other runs go back.
void ZeroPages(unsigned char* begin, unsigned char* end, std::size_t page) {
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
  auto* begin = static_cast<unsigned char*>(memory);
  if (begin == nullptr || bytes == 0) return;
  if (bytes < PageReturnThreshold) {
    std::memset(begin, 0, bytes);
    return;
  }
  const std::uintptr_t page = PageBytes();
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(begin);
  const std::uintptr_t end = start + bytes;
  const std::uintptr_t firstPage = (start + page - 1) & ~(page - 1);
  const std::uintptr_t lastPage = end & ~(page - 1);
  // The partial pages at both ends are shared with other heap data and are cleared by hand.
  std::memset(begin, 0, firstPage - start);
  std::memset(reinterpret_cast<void*>(lastPage), 0, end - lastPage);

  const std::size_t whole = lastPage - firstPage;
  const std::size_t useful = 1 + whole / BytesPerExtraThread;
  const std::size_t count = std::max<std::size_t>(1, std::min<std::size_t>(threads, useful));
  const std::size_t share = (whole / count + HugePageBytes - 1) & ~(HugePageBytes - 1);
  auto* const pages = reinterpret_cast<unsigned char*>(firstPage);
  auto* const pagesEnd = reinterpret_cast<unsigned char*>(lastPage);
  std::vector<std::thread> helpers;
  for (std::size_t i = 1; i < count && i * share < whole; ++i) {
    unsigned char* from = pages + i * share;
    unsigned char* to = std::min(from + share, pagesEnd);
    try {
      helpers.emplace_back([=] { ZeroPages(from, to, page); });
    } catch (...) {
      // A thread the system will not start: this one does that share too.
      ZeroPages(from, to, page);
    }
  }
  ZeroPages(pages, std::min(pages + share, pagesEnd), page);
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
  // had used before is written over.
  MxZeroMemory(memory, rounded);
  return memory;
}

std::size_t MxPhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) return 0;
  return static_cast<std::size_t>(pages) * static_cast<std::size_t>(page);
}

}  // namespace zem
