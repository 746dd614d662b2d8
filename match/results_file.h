#pragma once

// The results file of `zemtool match --results FILE`: one line a finished game (its place in
// the schedule, colours, A's points, moves, ending), written and flushed as each game ends, after
// a heading that names the match and the slice. `--merge` reads the slices' files back.
//
//   zemtool match results 1
//   match <TAB> a=A <TAB> b=B <TAB> games=N <TAB> shard=K/S <TAB> seed=S|- <TAB> openings=HASH <TAB> sprt=-|E0,E1,ALPHA,BETA
//   game <TAB> N <TAB> PAIR <TAB> A|B (red) <TAB> A's POINTS (half points) <TAB> MOVES <TAB> ENDING <TAB>
//     FAILURE NOTE <TAB> RUNNER CPU S
// with games and pairs counted from 1, as the runner's lines count them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "match/scoreboard.h"
#include "match/stats.h"
#include "support/int_types.h"

namespace zem::match {

// The match a slice belongs to: slices of one match agree on everything but their index.
struct ResultsHeading {
  std::string a, b;
  i32 games = 0;
  i32 shard = 1, shards = 1;  // slice K of N, from 1
  std::optional<u64> seed;
  u64 openingsHash = 0;
  std::optional<SprtBounds> sprt;

  bool SameMatch(const ResultsHeading& other) const;
};

// "K/N".
std::string SliceName(const ResultsHeading& heading);
// The game is one of the match's and in the heading's slice.
bool InSlice(const ResultsHeading& heading, i32 game);

struct ResultsFile {
  ResultsHeading heading;
  std::vector<ScoredGame> games;  // in the order they were written
  double runnerCpuSeconds = 0;    // the slice's runner time at its last game
};

std::string FormatResultsHeading(const ResultsHeading& heading);
// The heading's fields after the word "match" as the file spells them ("a=NAME", "games=N", ...).
std::vector<std::string> HeadingFields(const ResultsHeading& heading);
std::string FormatResultLine(const ScoredGame& game, double runnerCpuSeconds);
// Empty on success, else what is wrong. A last line without its line end (a runner killed while
// writing it) is left out.
std::string ParseResults(std::string_view text, ResultsFile& file);

// The games of slice K of N: whole opening pairs, every N-th from the K-th.
std::vector<i32> SliceGames(i32 games, i32 shard, i32 shards);

// FNV-1a, 64 bits: the openings' fingerprint in the heading.
u64 TextHash(std::string_view text);

}  // namespace zem::match
