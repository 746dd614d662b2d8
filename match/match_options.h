#pragma once

// The command line of `zemtool match`.

#include <string>

#include "match/engine/engine_config.h"
#include "match/game/game.h"
#include "match/report/stats.h"
#include "support/int_types.h"

namespace zem::match {

struct MatchOptions {
  EngineConfig engines[2];   // A, B
  SearchLimit limit;         // for an engine without its own
  std::string openingsFile;  // empty: the default set
  bool shuffle = false;
  u64 seed = 0;
  i32 games = 2;
  i32 concurrency = 1;
  bool reuse = false;
  GameSettings game;
  std::string pgnFile;        // games are appended to it, or to a file cut back to its whole games
  bool pgnOverwrite = false;  // replace the file instead
  bool sprt = false;
  SprtBounds sprtBounds;
  i32 shard = 1, shards = 1;  // plays slice K of N of the schedule
  std::string resultsFile;    // every finished game's result, flushed as it ends
  // No lines of games, no status line and no summary: for a caller that reads the results file
  // and reports in its own words (zemtool tune).
  bool quiet = false;
};

// One engine's KEY=VALUE words (cmd=..., proto=..., ...), as after --engine; empty on success,
// else what is wrong with them.
std::string ParseEngineSettings(char** words, int count, EngineConfig& engine);

// Empty on success, else what is wrong with the words.
std::string ParseMatchOptions(int argc, char** argv, MatchOptions& options);

// The limit that engine i plays under.
inline const SearchLimit& LimitOf(const MatchOptions& options, int i) {
  return options.engines[i].limit ? *options.engines[i].limit : options.limit;
}

extern const char* const MatchUsage;

}  // namespace zem::match
