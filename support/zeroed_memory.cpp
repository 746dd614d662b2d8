#include "support/zeroed_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace zem {

namespace {

// Below this a plain fill is cheaper than the system call and the faults that follow it.
constexpr std::size_t PageReturnThreshold = std::size_t{1} << 20;

std::size_t PageBytes() {
  const long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

}  // namespace

void MxZeroMemory(void* memory, std::size_t bytes) {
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
  // Private anonymous pages read as zero after MADV_DONTNEED; the partial pages at both ends
  // are shared with other heap data and are cleared by hand.
  if (madvise(reinterpret_cast<void*>(firstPage), lastPage - firstPage, MADV_DONTNEED) != 0) {
    std::memset(begin, 0, bytes);
    return;
  }
  std::memset(begin, 0, firstPage - start);
  std::memset(reinterpret_cast<void*>(lastPage), 0, end - lastPage);
}

}  // namespace zem
