#pragma once

// An engine with the largest table holds most of the machine's memory from the moment the table
// is set; two at once, from one test run or from several on the machine, would leave too little
// for either. Tests that set it take turns: a turn lasts as long as the object, which must
// outlive the engine.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zem::e2e {

// Setting such a table writes all of it, which takes seconds on a loaded machine (the system
// faults in and zeroes every page then); "readyok" follows it.
constexpr int TableSetTimeoutMs = 120000;

class LargestTableTurn {
 public:
  // Waits for the turn; without the lock file the test goes ahead alone.
  LargestTableTurn() : fd(::open("/tmp/zem-largest-table.lock", O_RDONLY | O_CREAT | O_CLOEXEC, 0666)) {
    if (fd >= 0) ::flock(fd, LOCK_EX);
  }
  ~LargestTableTurn() {
    if (fd >= 0) ::close(fd);
  }
  LargestTableTurn(const LargestTableTurn&) = delete;
  LargestTableTurn& operator=(const LargestTableTurn&) = delete;

 private:
  int fd;
};

}  // namespace zem::e2e
