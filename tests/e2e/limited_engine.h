#pragma once

// An engine started under an address-space limit (ulimit -v), for the tests of what the engine
// does when memory runs short.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/e2e/uci_game.h"

namespace zem::e2e {

// The address space of a process, in kilobytes.
inline long VirtualKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string word; status >> word;) {
    if (word == "VmSize:") {
      long kb = 0;
      status >> kb;
      return kb;
    }
  }
  return -1;
}

// The address space the engine needs beside its 16 MB start-up table, in kilobytes, measured on
// an unlimited engine; 0 or less when it could not be measured.
inline long EngineNeedsBesideTable() {
  auto engine = StartedEngine();
  return engine != nullptr ? VirtualKilobytes(engine->Pid()) - 16 * 1024 : 0;
}

// A shell script that starts the engine under the limit.
class LimitedEngineScript {
 public:
  explicit LimitedEngineScript(long kilobytes) {
    char name[] = "/tmp/zem_limit_XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) return;
    const std::string script = "#!/bin/sh\nulimit -v " + std::to_string(kilobytes) + "\nexec " + ZEM_BINARY + "\n";
    const bool written = ::write(fd, script.data(), script.size()) == ssize_t(script.size());
    ::close(fd);
    if (written && ::chmod(name, 0700) == 0) path = name;
  }
  ~LimitedEngineScript() {
    if (!path.empty()) ::unlink(path.c_str());
  }
  std::string path;
};

}  // namespace zem::e2e
