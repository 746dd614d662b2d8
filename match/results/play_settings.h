#pragma once

// How a match's games are played, as its results file records it: the limits in words and a
// fingerprint of the rest, without what differs from one machine to another.

#include <string>

#include "support/int_types.h"

namespace zem::match {

struct MatchOptions;
struct SearchLimit;

// How the games are played, apart from where: two runs that differ here play other matches.
struct PlaySettings {
  std::string control;  // readable: the limits
  u64 rulesHash = 0;    // the dialects, the init lines and the game rules

  bool operator==(const PlaySettings&) const = default;
};

// "10+0.1", "40/60", "depth 4" or "movetime 500", the times in seconds and exact to the
// millisecond: the PGN's TimeControl and the results heading's control.
std::string LimitText(const SearchLimit& limit);

// The limits both engines play under (each one's when they differ), and a hash of their dialects
// (protocol, ranks, clock units), init lines and the game rules; paths, --timeout, --concurrency
// and the output files are left out.
// The dialects are hashed by their names (proto=uci ranks=0 units=auto).
PlaySettings PlaySettingsOf(const MatchOptions& options);

// The rules' fingerprint that files written before the dialects were hashed by name hold for the
// same settings (the protocol and the units as numbers): such a file is still resumed.
u64 OrdinalRulesHash(const MatchOptions& options);

}  // namespace zem::match
