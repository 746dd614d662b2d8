/*
 * Applies option values to the settings and shared state that a search reads. The pruning,
 * knowledge and strength setters store what was asked and then derive the levels in force from all
 * three, so they may come in any order. Thread count, table size and network also take effect at
 * once, on the helpers, the hash table and the shared network.
 */
#include "search/engine_options.h"

#include <algorithm>

#include "board/isaac.h"
#include "support/stopwatch.h"

namespace zem {

void SetSearchThreads(MainSearch& search, i32 threads) {
  search.shared.settings.threads = std::clamp(threads, 1, HardwareThreads());
  // The main search is itself one of the threads: 4 threads make 3 helpers, 1 makes none.
  search.helpers.SetHelperCount(search.shared.settings.threads - 1);
}

bool SetHashSizeMegabytes(MainSearch& search, i32 mb) { return search.shared.hashTable.SetHashSizeMegabytes(mb); }

namespace {

// The pruning and knowledge levels in force: the user's, or the strength level's below full.
void ApplyStrengthLevel(EngineSettings& settings) {
  const StrengthLevel& level = StrengthLevelOf(settings.strengthLevel);
  // Derived from the chosen level, not from the one in force, so repeated calls give the same
  // result.
  settings.pruningLevel = level.pruning == FromUser ? settings.chosenPruningLevel : level.pruning;
  settings.knowledgeLevel = level.knowledge == FromUser ? settings.chosenKnowledgeLevel : level.knowledge;
}

}  // namespace

void SetPruningLevel(MainSearch& search, i32 level) {
  search.shared.settings.chosenPruningLevel = ClampPruningLevel(level);
  ApplyStrengthLevel(search.shared.settings);
}

void SetStrengthLevel(MainSearch& search, i32 level) {
  search.shared.settings.strengthLevel = ClampStrengthLevel(level);
  ApplyStrengthLevel(search.shared.settings);
}

void SetBookUse(MainSearch& search, bool use) { search.shared.settings.useBook = use; }

void SetBookFile(MainSearch& search, const MxStringW& name) {
  MxStringW path = name;
  i32 filePart = MxStringW::NotFound;
  // When no full path can be made, the name is stored as given, whatever the failed call left in
  // path.
  if (!path.MakeFullPath(filePart)) path = name;
  search.shared.settings.bookPath = path;
}

void SetMultiPv(MainSearch& search, i32 lines) { search.shared.settings.multiPv = std::clamp(lines, 1, MaxMultiPv); }

void SetKnowledgeLevel(MainSearch& search, i32 level) {
  search.shared.settings.chosenKnowledgeLevel = ClampKnowledgeLevel(level);
  ApplyStrengthLevel(search.shared.settings);
}

std::optional<NetworkRefusal> SetNetworkFile(MainSearch& search, const MxStringW& name) {
  EngineSettings& settings = search.shared.settings;
  if (name.IsEmpty() || name == BuiltInNetworkName) {
    search.shared.network = nnue::DefaultNetwork();
    settings.networkFile = BuiltInNetworkName;
    return std::nullopt;
  }
  nnue::NetworkLoad load = nnue::ReadNetworkFile(name.ToUtf8());
  if (load.network == nullptr) {
    // Still the earlier name, since networkFile changes only after a successful load. It can say
    // built-in while no network is there, so the null test below comes first.
    const bool builtIn = settings.networkFile == BuiltInNetworkName;
    return NetworkRefusal{"network file refused: " + load.error,
                          search.shared.network == nullptr ? std::string("still without a network")
                          : builtIn                        ? std::string("keeping the built-in network")
                                                           : "keeping " + settings.networkFile.ToUtf8()};
  }
  search.shared.network = std::move(load.network);
  settings.networkFile = name;
  return std::nullopt;
}

std::string KnowledgeNotice(const SharedSearch& shared) {
  // Tests the level in force: a strength level that lowers knowledge also silences the notice.
  if (shared.settings.knowledgeLevel != KnowledgeLarge || shared.network != nullptr) return {};
  const std::string& refused = nnue::BuiltInNetworkLoad().error;
  return "knowledge large has no network (" + (refused.empty() ? std::string("none built in") : "refused " + refused) +
         ", no network file loaded): it plays the classical evaluation, as medium";
}

void EnableTuning(MainSearch& search) { search.shared.settings.tuned.emplace(); }

void SetTunedValue(MainSearch& search, const TunableParam& param, i32 value) {
  EngineSettings& settings = search.shared.settings;
  // Only when absent, because another emplace would discard the values tuned so far.
  if (!settings.tuned) settings.tuned.emplace();
  SetTunable(*settings.tuned, param, value);
}

void StartNewGame(MainSearch& search) {
  processRandomPair().reseed(static_cast<u8>(MxTickCount() & 255));
  search.shared.hashTable.ClearHashTable();
  // Must follow the clearing, which zeroes the whole main table.
  search.shared.hashTable.SeedOpeningEntries();
  ++search.shared.gameNumber;
}

}  // namespace zem
