#pragma once

// Which pages of a block are in memory, as the system tells it (mincore): for tests of when a
// table takes its memory.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zem::testing {

// One flag per page from the page holding block to the one holding its last byte; empty when
// the system does not say.
inline std::vector<bool> ResidentPages(const void* block, std::size_t bytes) {
  const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(block) & ~(page - 1);
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(block) + bytes;
  std::vector<unsigned char> flags((end - first + page - 1) / page);
  if (mincore(reinterpret_cast<void*>(first), end - first, flags.data()) != 0) return {};
  std::vector<bool> resident(flags.size());
  for (std::size_t i = 0; i < flags.size(); ++i) resident[i] = (flags[i] & 1) != 0;
  return resident;
}

// The pages of the block the system holds in memory, of how many it has.
struct Residency {
  std::size_t inMemory = 0;
  std::size_t pages = 0;
};

inline Residency ResidencyOf(const void* block, std::size_t bytes) {
  Residency r;
  for (bool resident : ResidentPages(block, bytes)) {
    ++r.pages;
    r.inMemory += resident ? 1 : 0;
  }
  return r;
}

}  // namespace zem::testing
