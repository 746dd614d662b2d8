#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zem {

// The machine's physical memory in bytes; 0 when the system does not say.
std::size_t MxPhysicalMemoryBytes();

// The memory this process may have: the machine's, or less where its control group sets a limit
// (a container's, a service's); 0 when the system does not say. A table sized by the machine
// alone would, under a lower limit, have the process killed as it is written.
std::size_t MxAvailableMemoryBytes();

// A file's text, or none when it cannot be read.
using FileReader = std::function<std::optional<std::string>(const std::string& path)>;

// The lowest memory limit that the control groups named in groups (the text of /proc/self/cgroup)
// or their ancestors set, read with read under root (where the control group file systems are
// mounted); none when no group sets one. Both hierarchies count: the unified one's memory.max and
// the memory controller's memory.limit_in_bytes.
std::optional<std::size_t> ControlGroupMemoryLimit(std::string_view groups, const FileReader& read,
                                                   const std::string& root = "/sys/fs/cgroup");

}  // namespace zem
