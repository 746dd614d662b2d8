#include "search/engine_options.h"

#include <algorithm>

#include "board/isaac.h"
#include "support/stopwatch.h"

namespace zem {

void SetSearchThreads(MainSearch& search, i32 threads) {
  search.shared.settings.threads = std::clamp(threads, 1, HardwareThreads());
  search.helpers.SetHelperCount(search.shared.settings.threads - 1);
}

bool SetHashSizeMegabytes(MainSearch& search, i32 mb) {
  return search.shared.hashTable.SetHashSizeMegabytes(mb);
}

void SetPruningLevel(MainSearch& search, i32 level) {
  search.shared.settings.pruningLevel = ClampPruningLevel(level);
}

void SetBookUse(MainSearch& search, bool use) { search.shared.settings.useBook = use; }

void SetBookFile(MainSearch& search, const MxStringW& name) {
  MxStringW path = name;
  i32 filePart = MxStringW::NotFound;
  if (!path.MakeFullPath(filePart)) path = name;
  search.shared.settings.bookPath = path;
}

void SetMultiPv(MainSearch& search, i32 lines) {
  search.shared.settings.multiPv = std::clamp(lines, 1, MaxMultiPv);
}

void StartNewGame(MainSearch& search) {
  processRandomPair().reseed(static_cast<u8>(MxTickCount() & 255));
  search.shared.hashTable.ClearHashTable();
  search.shared.hashTable.SeedOpeningEntries();
}

}  // namespace zem
