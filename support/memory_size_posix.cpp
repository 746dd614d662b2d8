/*
 * Asks sysconf for the machine's memory and lowers it to the limit that ControlGroupMemoryLimit
 * finds through SystemFile.
 */
#include "support/memory_size.h"

#include <unistd.h>

#include <algorithm>

#include "support/read_file.h"

namespace zem {

namespace {

// The reader of the system's files.
std::optional<std::string> SystemFile(const std::string& path) {
  std::string text;
  if (!ReadFile(path, text)) return std::nullopt;
  return text;
}

}  // namespace

std::size_t MxPhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 on failure, which the casts below would turn into a huge size.
  if (pages <= 0 || page <= 0) return 0;
  return static_cast<std::size_t>(pages) * static_cast<std::size_t>(page);
}

std::size_t MxAvailableMemoryBytes() {
  const std::size_t physical = MxPhysicalMemoryBytes();
  const std::optional<std::string> groups = SystemFile("/proc/self/cgroup");
  if (!groups) return physical;
  const std::optional<std::size_t> limit = ControlGroupMemoryLimit(*groups, SystemFile);
  if (!limit || *limit == 0) return physical;
  // An unknown physical size is 0, and min would let it hide the limit; 8 GiB under a 2 GiB limit
  // gives 2 GiB.
  return physical == 0 ? *limit : std::min(physical, *limit);
}

}  // namespace zem
