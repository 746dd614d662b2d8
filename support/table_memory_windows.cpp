#include "support/zeroed_memory.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>

namespace zem {

namespace {

// A large block is a region of its own from VirtualAlloc; the page before the table holds this
// record, which tells MxFreeTable the region's start and that the block is one of ours (a heap
// block of the same alignment has other bytes there).
struct RegionRecord {
  static constexpr std::uint64_t Mark = 0x5A454D5441424C45ull;  // "ZEMTABLE"
  std::uint64_t mark;
  void* region;
};
constexpr std::size_t RecordPage = 4096;

// Large pages need the right to lock memory, which an account has only when granted it; asked
// for once. Zero when they cannot be had.
std::size_t UsableLargePageBytes() {
  static const std::size_t bytes = [] {
    const SIZE_T minimum = GetLargePageMinimum();
    if (minimum == 0 || TableHugePageBytes % minimum != 0) return std::size_t{0};
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token) == 0)
      return std::size_t{0};
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    bool granted = LookupPrivilegeValueW(nullptr, L"SeLockMemoryPrivilege", &privileges.Privileges[0].Luid) != 0 &&
                   AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) != 0 &&
                   GetLastError() == ERROR_SUCCESS;
    CloseHandle(token);
    return granted ? std::size_t(minimum) : std::size_t{0};
  }();
  return bytes;
}

// The table starts one huge page into the region (leaving room for the record), on a huge-page
// boundary. Large pages are taken whole, so their region is aligned already.
void* Reserve(std::size_t rounded, bool largePages) {
  const std::size_t span = rounded + TableHugePageBytes;
  if (largePages) {
    return VirtualAlloc(nullptr, span, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE);
  }
  return VirtualAlloc(nullptr, span + TableHugePageBytes, MEM_RESERVE, PAGE_READWRITE);
}

}  // namespace

void* MxAllocateTable(std::size_t count, std::size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  const std::size_t bytes = count * size;
  if (bytes < TableHugePageBytes) return std::calloc(count, size);
  if (bytes > SIZE_MAX - 3 * TableHugePageBytes) return nullptr;
  const std::size_t rounded = (bytes + TableHugePageBytes - 1) & ~(TableHugePageBytes - 1);
  // Fewer TLB misses on a table the search reads at random; where the account may not lock
  // memory, or the system has no free large pages now, ordinary pages serve.
  const bool large = UsableLargePageBytes() != 0;
  void* region = large ? Reserve(rounded, true) : nullptr;
  const bool inLargePages = region != nullptr;
  if (region == nullptr) region = Reserve(rounded, false);
  if (region == nullptr) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(region);
  const std::uintptr_t table = (start + TableHugePageBytes) & ~(std::uintptr_t(TableHugePageBytes) - 1);
  auto* record = reinterpret_cast<RegionRecord*>(table - RecordPage);
  if (!inLargePages) {
    // Committed memory is zero and costs nothing until it is written.
    if (VirtualAlloc(record, RecordPage + rounded, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
      VirtualFree(region, 0, MEM_RELEASE);
      return nullptr;
    }
  }
  record->mark = RegionRecord::Mark;
  record->region = region;
  return reinterpret_cast<void*>(table);
}

void MxFreeTable(void* table) {
  if (table == nullptr) return;
  const auto address = reinterpret_cast<std::uintptr_t>(table);
  if (address % TableHugePageBytes == 0) {
    auto* record = reinterpret_cast<RegionRecord*>(address - RecordPage);
    MEMORY_BASIC_INFORMATION page{};
    if (VirtualQuery(record, &page, sizeof page) == sizeof page && page.State == MEM_COMMIT &&
        record->mark == RegionRecord::Mark && record->region == page.AllocationBase) {
      record->mark = 0;
      VirtualFree(record->region, 0, MEM_RELEASE);
      return;
    }
  }
  std::free(table);
}

}  // namespace zem
