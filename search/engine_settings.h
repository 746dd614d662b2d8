#pragma once

// The options the search reads, with their start-up values. They change only between searches,
// through the functions of engine_options.h.

#include "search/pruning.h"
#include "support/int_types.h"
#include "support/wide_string.h"

namespace zem {

struct EngineSettings {
  bool useBook = true;
  MxStringW bookPath;                      // the opening book file
  i32 pruningLevel = DefaultPruningLevel;  // PruningNone .. PruningLarge: the search's selectivity
  i32 threads = 1;                         // search threads, 1 to the machine's hardware threads
  i32 multiPv = 1;                         // root lines ranked per iteration, 1 to MaxMultiPv
};

}  // namespace zem
