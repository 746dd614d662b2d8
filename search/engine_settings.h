#pragma once

// The options the search reads, with their start-up values. They change only between searches,
// through the functions of engine_options.h.

#include <optional>

#include "eval/knowledge.h"
#include "search/pruning.h"
#include "search/tunable_params.h"
#include "support/int_types.h"
#include "support/strength_levels.h"
#include "support/wide_string.h"

namespace zem {

// What the network option shows while the built-in network is in force.
inline constexpr const char16_t* BuiltInNetworkName = u"<built-in>";

struct EngineSettings {
  bool useBook = true;
  MxStringW bookPath;                          // the opening book file
  i32 pruningLevel = DefaultPruningLevel;      // PruningNone .. PruningLarge: the search's selectivity
  i32 knowledgeLevel = DefaultKnowledgeLevel;  // KnowledgeNone .. KnowledgeLarge: the evaluation
  // The two levels in force above are the user's below at full strength, the strength level's
  // below it: a lower strength level overrides the user's choice without losing it.
  i32 chosenPruningLevel = DefaultPruningLevel;
  i32 chosenKnowledgeLevel = DefaultKnowledgeLevel;
  i32 strengthLevel = FullStrength;            // 1 .. FullStrength; below it the search also stops at its depth
  MxStringW networkFile = BuiltInNetworkName;  // the network of knowledge large, as last set
  i32 threads = 1;                             // search threads, 1 to the machine's hardware threads
  i32 multiPv = 1;                             // root lines ranked per iteration, 1 to MaxMultiPv
  std::optional<TunedLevel> tuned;             // a tuning engine's large level (zem --tune)
};

// What the search plays at the level in force: a tuning engine's large level in place of the
// table's row.
inline const LevelParams& ActiveLevel(const EngineSettings& settings) {
  if (settings.tuned && settings.pruningLevel == PruningLarge) return settings.tuned->params;
  return LevelParamsFor(settings.pruningLevel);
}
inline i32 ActiveReduction(const EngineSettings& settings, i32 depth, i32 moveNumber) {
  if (settings.tuned && settings.pruningLevel == PruningLarge)
    return GridReduction(settings.tuned->reductions, depth, moveNumber);
  return LateMoveReduction(settings.pruningLevel, depth, moveNumber);
}

}  // namespace zem
