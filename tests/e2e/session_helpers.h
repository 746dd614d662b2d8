#pragma once

// What the engine says at the start of a session, for the end-to-end tests.
#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "search/thread_pool.h"
#include "tests/e2e/engine_process.h"

namespace zem::e2e {

// A path as the engine sees it (symbolic links resolved), by default the working directory.
inline std::string CanonicalDirectory(const std::string& path = ".") {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// The book that the build writes beside the engine, which the engine finds from any working
// directory that has no book of its own; as the engine names it.
inline std::string BuildBookPath() {
  const std::string binary = CanonicalDirectory(EngineLaunch{}.binary);
  return EngineSidePath(binary.substr(0, binary.rfind('/')) + "/zem.DAT");
}

// The reply to "ucci" of an engine whose default book path is the given one.
inline std::vector<std::string> HandshakeLines(const std::string& bookPath = BuildBookPath()) {
  return {
      "id name ZEM",
      "id version 0.0.3",
      "id copyright ZEM copyright",
      "id author ZEM developers (zem)",
      "id user ZEM Test User",
      "option usemillisec type check default true",
      "option usebook type check default true",
      "option bookfiles type string default " + EngineSidePath(bookPath),
      "option hashsize type spin min 0 max 1048576 default 0",
      "option newgame type button",
      "option pruning type combo var large var none var small var medium default large",
      "option knowledge type combo var large var none var small var medium default large",
      "option level type spin min 1 max 10 default 10",
      "option evalfile type string default <built-in>",
      "option threads type spin min 1 max " + std::to_string(HardwareThreads()) + " default 1",
      "ucciok",
  };
}

// Sends "ucci" and reads the reply up to "ucciok"; true when it came.
inline bool Handshake(EngineProcess& engine) { return engine.Send("ucci") && engine.ReadUntil("ucciok").has_value(); }

// A bound on how long the engine may take to end after its input closes; sanitizer builds are
// slower to start and to tear down.
#if defined(__SANITIZE_ADDRESS__)
constexpr int ExitWithinMs = 5000;
#else
constexpr int ExitWithinMs = 1000;
#endif

}  // namespace zem::e2e
