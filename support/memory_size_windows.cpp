#include "support/memory_size.h"

#include <windows.h>

#include <algorithm>

namespace zem {

namespace {

// A job object's limit on the process or on the whole job (the Windows counterpart of a control
// group's); 0 when there is none.
std::size_t JobMemoryLimit() {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  if (QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &limits, sizeof limits, nullptr) == 0) {
    return 0;
  }
  std::size_t lowest = 0;
  const DWORD flags = limits.BasicLimitInformation.LimitFlags;
  if ((flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) != 0) lowest = limits.ProcessMemoryLimit;
  if ((flags & JOB_OBJECT_LIMIT_JOB_MEMORY) != 0 && limits.JobMemoryLimit != 0) {
    lowest = lowest == 0 ? limits.JobMemoryLimit : std::min<std::size_t>(lowest, limits.JobMemoryLimit);
  }
  return lowest;
}

}  // namespace

std::size_t MxPhysicalMemoryBytes() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (GlobalMemoryStatusEx(&status) == 0) return 0;
  return std::size_t(status.ullTotalPhys);
}

std::size_t MxAvailableMemoryBytes() {
  const std::size_t physical = MxPhysicalMemoryBytes();
  const std::size_t limit = JobMemoryLimit();
  if (limit == 0) return physical;
  return physical == 0 ? limit : std::min(physical, limit);
}

}  // namespace zem
