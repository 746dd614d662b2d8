#pragma once

// What each option does to the engine, in one place: UCCI's and UCI's options and zemtool bench
// call these, so that an option acts the same whichever way it is set. Only between searches.

#include <optional>
#include <string>

#include "search/main_search.h"
#include "support/int_types.h"
#include "support/wide_string.h"

namespace zem {

// The thread count, kept within 1 and the machine's hardware threads; the helper threads start
// now rather than in the next search's time.
void SetSearchThreads(MainSearch& search, i32 threads);
// The table size: the largest power of two of MiB not above mb, at least 16 MiB, or less when
// the memory cannot be had. False only when not even the smallest size could be had.
bool SetHashSizeMegabytes(MainSearch& search, i32 mb);
// The pruning level, clamped to PruningNone .. PruningLarge.
void SetPruningLevel(MainSearch& search, i32 level);
// Whether the book is asked before a search, and which file it is: the name made absolute
// against the working directory when possible.
void SetBookUse(MainSearch& search, bool use);
void SetBookFile(MainSearch& search, const MxStringW& name);
// Root lines ranked per iteration (1 to MaxMultiPv).
void SetMultiPv(MainSearch& search, i32 lines);
// The knowledge level, clamped to KnowledgeNone .. KnowledgeLarge.
void SetKnowledgeLevel(MainSearch& search, i32 level);
// Why a network file was refused, and what stays in force instead.
struct NetworkRefusal {
  std::string reason;   // "network file refused: NAME: why"
  std::string keeping;  // "keeping the built-in network", "keeping FILE", "still without a network"
  std::string Text() const { return reason + "; " + keeping; }
};
// The network of knowledge large from a file, or the built-in one for an empty name or
// BuiltInNetworkName. A file that is refused leaves the network as it was, and says why.
std::optional<NetworkRefusal> SetNetworkFile(MainSearch& search, const MxStringW& name);
// What a user should be told about the evaluation in force: empty, or that knowledge large has
// no network and plays the classical evaluation.
std::string KnowledgeNotice(const SharedSearch& shared);

// A new game: generators reseeded from the tick count, table cleared, a new opening seeded.
void StartNewGame(MainSearch& search);

}  // namespace zem
