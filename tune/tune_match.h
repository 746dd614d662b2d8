#pragma once

// The games of an SPSA iteration, played by the match runner: the engine as the plus side
// (engine A) against itself as the minus side, both started as tuning engines (`--tune`, UCI)
// with the point's values as "setoption name tune NAME value V". Each iteration is its own match
// with its own results file in the run's directory, with a fresh opening order drawn from the
// run's seed and the iteration, so a runner stopped in the middle resumes it from that file.
//
// A run spread over machines: every machine runs the same command (the same seed, engine, limit,
// openings and pairs, its own --state file) with --shard K/N and a directory they share. Machine
// K plays slice K of each iteration's games and waits for the other slices' files to hold all
// their games; every machine then merges the same games and takes the same step, so they stay in
// step without talking to each other. A machine restarted with its command goes on where it
// stopped.

#include <optional>
#include <string>

#include "match/match_options.h"
#include "tune/spsa.h"

namespace zem::tune {

struct TuneGames {
  match::MatchOptions match;  // the engine (engines[0]), the limit, openings, rules, concurrency
  i32 pairs = 1;              // game pairs of an iteration, over all slices
  std::string directory;      // the iterations' results files
  i32 shard = 1, shards = 1;
  i32 pollMs = 1000;  // how often another slice's file is looked at
};

// "iteration-000012-shard-1-of-1.txt" in the directory.
std::string IterationFile(const TuneGames& games, i32 iteration, i32 shard);

// The match of the point's games on this machine.
match::MatchOptions IterationMatch(const TuneGames& games, const SpsaState& state, const SpsaPoint& point);

struct IterationOutcome {
  std::optional<double> result;  // the plus side's mean points less the minus side's, per game
  i32 games = 0;
  int status = 0;       // without a result: the exit status
  std::string problem;  // and why
};

// Plays this machine's slice and waits for the others; the result of the plus side.
IterationOutcome PlayIteration(const TuneGames& games, const SpsaState& state, const SpsaPoint& point);

}  // namespace zem::tune
