// The memory a process may have: the machine's, or its control group's limit where lower.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "support/memory_size.h"

namespace zem {
namespace {

constexpr std::size_t Mb = std::size_t{1} << 20;

TEST(MemorySizeTest, ThePhysicalMemoryIsKnownAndBoundsWhatTheProcessMayHave) {
  const std::size_t memory = MxPhysicalMemoryBytes();
  EXPECT_GE(memory, 64 * Mb);
  EXPECT_EQ(memory % static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), 0u);
  EXPECT_GT(MxAvailableMemoryBytes(), 0u);
  // A group's limit may be far above the machine's memory, so the result must be capped at the
  // physical size.
  EXPECT_LE(MxAvailableMemoryBytes(), memory);
}

TEST(MemorySizeTest, TheLowestLimitOfTheGroupsAndTheirAncestorsCounts) {
  using Files = std::map<std::string, std::string>;
  struct Case {
    const char* what;
    const char* groups;  // /proc/self/cgroup
    // Maps a path to the text read there; a path left out acts as a file that cannot be read.
    Files files;         // under /cg
    // nullopt means that no limit was found, unlike a very large number in a file: the memory
    // controller's 9223372036854771712 comes back as it is.
    std::optional<std::size_t> limit;
  };
  // Limits along one path are combined by taking the lowest: /a/b has 8589934592 and its parent /a
  // has 2147483648, so the parent's number is expected. The 1024 under cpuacct is ignored, as that
  // line of the groups does not name the memory controller.
  const Case cases[] = {
      {"unified hierarchy, the group's own limit",
       "0::/user.slice/job\n",
       {{"/cg/user.slice/job/memory.max", "4294967296\n"}},
       4294967296},
      {"unified, no limit anywhere", "0::/job\n", {{"/cg/job/memory.max", "max\n"}}, std::nullopt},
      {"unified, a parent's limit is lower",
       "0::/a/b\n",
       {{"/cg/a/b/memory.max", "8589934592\n"}, {"/cg/a/memory.max", "2147483648\n"}},
       2147483648},
      {"a container sees its own group at the mount's root",
       "0::/\n",
       {{"/cg/memory.max", "1073741824\n"}},
       1073741824},
      {"a path the container cannot see falls back to the root",
       "0::/docker/abc\n",
       {{"/cg/memory.max", "536870912"}},
       536870912},
      {"memory controller, unlimited",
       "4:memory:/process\n",
       {{"/cg/memory/memory.limit_in_bytes", "9223372036854771712\n"}},
       9223372036854771712ull},
      {"memory controller mounted with others",
       "3:cpu,memory:/g\n",
       {{"/cg/cpu,memory/g/memory.limit_in_bytes", "3221225472\n"}},
       3221225472},
      {"both hierarchies: the lower",
       "4:memory:/g\n0::/g\n",
       {{"/cg/memory/g/memory.limit_in_bytes", "3221225472\n"}, {"/cg/g/memory.max", "1610612736\n"}},
       1610612736},
      {"other controllers only",
       "2:cpuacct:/g\n1:name=systemd:/\n",
       {{"/cg/cpuacct/g/memory.limit_in_bytes", "1024"}},
       std::nullopt},
      {"unreadable text", "garbage\n::\n0::relative\n", {{"/cg/memory.max", "oops"}}, std::nullopt},
      {"no groups", "", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Answers from the case's map instead of the file system, so that the results do not depend on
    // the groups of the machine running the test.
    const FileReader read = [&](const std::string& path) -> std::optional<std::string> {
      const auto found = c.files.find(path);
      if (found == c.files.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(ControlGroupMemoryLimit(c.groups, read, "/cg"), c.limit) << c.what;
  }
}

}  // namespace
}  // namespace zem
