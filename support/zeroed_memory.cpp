#include "support/zeroed_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace zem {

namespace {

// Each thread beyond the first takes at least this much, or starting it costs more than it saves.
constexpr std::size_t BytesPerExtraThread = std::size_t{64} << 20;

}  // namespace

void MxZeroMemory(void* memory, std::size_t bytes, unsigned threads) {
  auto* const begin = static_cast<unsigned char*>(memory);
  if (begin == nullptr || bytes == 0) return;
  // The shares meet on huge-page boundaries, so that no two threads fault in the same huge page.
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(begin);
  const std::uintptr_t base = start & ~(TableHugePageBytes - 1);
  const std::size_t span = start + bytes - base;
  const std::size_t useful = 1 + bytes / BytesPerExtraThread;
  const std::size_t count = std::max<std::size_t>(1, std::min<std::size_t>(threads, useful));
  const std::size_t share = (span / count + TableHugePageBytes - 1) & ~(TableHugePageBytes - 1);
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

}  // namespace zem
