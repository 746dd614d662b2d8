#include "support/zeroed_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace zem {

namespace {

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

void* MxAllocateTable(std::size_t count, std::size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  const std::size_t bytes = count * size;
  if (bytes < TableHugePageBytes) return std::calloc(count, size);
  const std::size_t rounded = (bytes + TableHugePageBytes - 1) & ~(TableHugePageBytes - 1);
  void* memory = std::aligned_alloc(TableHugePageBytes, rounded);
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

void MxFreeTable(void* table) { std::free(table); }

}  // namespace zem
