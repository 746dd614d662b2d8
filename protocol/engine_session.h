#pragma once

// The engine as both dialects drive it: the search with its options, and what the protocol keeps
// beside it for the run.

#include <memory>

#include "search/main_search.h"

namespace zem {

struct EngineSession {
  MainSearch search;
  // "setoption ponder": a move we may ponder on is given a quarter more time.
  bool ponderTimeBonus = false;
  // UCCI's "usemillisec" (false: the go times are in seconds) and "batch" (no input is read
  // during a search).
  bool useMillisec = true;
  bool batch = false;
  // The loop is to end after the current command (a search's input poll may ask for it too).
  bool quitRequested = false;
};

// Start-up in its fixed order: both random generators seeded with zeros, the move tables and
// keys, the fault translator, the engine with its default settings, start position and 16 MB
// table (presets filled, opening entries seeded), the search state. Null when the tables cannot
// be built. The caller hands the search its events.
std::unique_ptr<EngineSession> StartEngine();

}  // namespace zem
