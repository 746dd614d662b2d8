#pragma once

// The results file of `zemtool match --results FILE`: one line a finished game (its place in
// the schedule, colours, A's points, moves, ending), written and flushed as each game ends, after
// a heading that names the match, the slice and how the games are played. `--merge` reads the
// slices' files back.
//
//   zemtool match results 2
//   match <TAB> a=A <TAB> b=B <TAB> games=N <TAB> shard=K/S <TAB> seed=S|- <TAB> openings=HASH <TAB>
//   sprt=-|E0,E1,ALPHA,BETA
//     <TAB> tc=CONTROL <TAB> play=HASH
//   game <TAB> N <TAB> PAIR <TAB> A|B (red) <TAB> A's POINTS (half points) <TAB> MOVES <TAB> ENDING <TAB>
//     FAILURE NOTE <TAB> RUNNER CPU S
// with games and pairs counted from 1, as the runner's lines count them. CONTROL is the limit both
// engines play under as the PGN spells it ("10+0.1", "40/60", "depth 4", "movetime 500"), or
// each one's when they differ ("A 10+0.1, B depth 4"); HASH (FNV-1a, hex) fingerprints the
// engines' dialects by name (proto=, ranks=, units=), init lines and the game rules (--max-moves,
// --max-game, --margin, --resign, --draw).
// Paths, --timeout and --concurrency are left out, so that slices played on other machines
// still merge. Files of version 1 have no tc= and play= fields: they are read, and their play
// settings are unknown.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "match/report/scoreboard.h"
#include "match/results/play_settings.h"
#include "match/report/stats.h"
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
  std::optional<PlaySettings> play;  // absent in files written before it was recorded

  // The fields that name the match agree; the play settings are compared apart, as a file may
  // not know them.
  bool SameMatch(const ResultsHeading& other) const;
};

// "K/N".
std::string SliceName(const ResultsHeading& heading);

// The slice rule: slice K of N holds whole opening pairs, every N-th from the K-th.
constexpr bool PairInSlice(i32 game, i32 shard, i32 shards) { return (game / 2) % shards == shard - 1; }
// The game is one of the match's and in the heading's slice.
bool InSlice(const ResultsHeading& heading, i32 game);

struct ResultsFile {
  ResultsHeading heading;
  std::vector<ScoredGame> games;  // in the order they were written
  double runnerCpuSeconds = 0;    // the slice's runner time at its last game
};

// Version 2 with the play settings, version 1 without them.
std::string FormatResultsHeading(const ResultsHeading& heading);
// The heading's fields that name the match, after the word "match", as the file spells them
// ("a=NAME", "games=N", ...); the play settings' fields follow them.
std::vector<std::string> HeadingFields(const ResultsHeading& heading);
// The fields that name the match and differ between two headings, as the files spell them, each
// "b=old in the file, b=new here" with these places, joined by "; "; empty when they agree. With
// anySlice the slices of one match agree: only the number of slices is compared ("slices of 3
// in f1, of 4 in f2").
std::string HeadingDifferences(const ResultsHeading& theirs, const ResultsHeading& ours, std::string_view theirPlace,
                               std::string_view ourPlace, bool anySlice);
// How two runs' play settings differ, empty when they do not: the control by value ("tc=10+0.1
// in the file, tc=5+0.05 here", with these places), the rest as one phrase.
std::string PlayDifferences(const PlaySettings& theirs, const PlaySettings& ours, std::string_view theirPlace,
                            std::string_view ourPlace);
// The note for files whose heading does not record the play settings: "FILE does not record
// ...", or "F1, F2 do not record ...".
std::string UncheckedPlayNote(const std::vector<std::string>& files);
std::string FormatResultLine(const ScoredGame& game, double runnerCpuSeconds);
// Empty on success, else what is wrong. A last line without its line end (a runner killed while
// writing it) is left out.
std::string ParseResults(std::string_view text, ResultsFile& file);

// The games of slice K of N, by the slice rule.
std::vector<i32> SliceGames(i32 games, i32 shard, i32 shards);

}  // namespace zem::match
