/*
 * Turns one tuning iteration into an engine-against-itself match and reduces its games to a single
 * number from -1 to +1. The match is built from the point's two value lists, this machine's slice
 * is played to its end, and only then are the slice files read in order, with a wait for those
 * that other machines still have to fill. The files in the shared directory are the only link
 * between machines, so the options that shape the games must come out the same on each of them.
 * The score is summed from all slices after the merge has accepted them.
 */
#include "tune/tune_match.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "match/engine/engine_process.h"
#include "match/results/results_file.h"
#include "match/results/results_merge.h"
#include "match/runner.h"
#include "support/read_file.h"
#include "support/split_mix.h"

namespace zem::tune {

namespace {

// Pairs values[i] with state.params[i] by position, so values needs at least as many entries as
// there are parameters.
match::EngineConfig Side(const match::EngineConfig& engine, const char* name, const SpsaState& state,
                         const std::vector<i32>& values) {
  match::EngineConfig side = engine;
  side.name = name;
  side.protocol = match::Protocol::Uci;
  side.args.push_back("--tune");
  // The search is measured, not the book.
  side.initLines.push_back("setoption name OwnBook value false");
  for (std::size_t i = 0; i < state.params.size(); ++i) {
    side.initLines.push_back("setoption name tune " + state.params[i].name + " value " + std::to_string(values[i]));
  }
  return side;
}

// The slice's file once it holds all the slice's games; nothing while it does not yet.
std::optional<match::ResultsFile> WholeSlice(const std::string& path, i32 games, i32 shard, i32 shards,
                                             std::string& problem) {
  std::string text;
  if (!ReadFile(path, text)) return std::nullopt;
  match::ResultsFile file;
  if (std::string bad = match::ParseResults(text, file); !bad.empty()) {
    // A file being written may end in the middle of its heading.
    if (text.find('\n', text.find('\n') + 1) != std::string::npos) problem = path + ": " + bad;
    return std::nullopt;
  }
  // A file that parses but is short of games leaves problem empty, which tells the caller to wait
  // rather than give up.
  if (file.games.size() < match::SliceGames(games, shard, shards).size()) return std::nullopt;
  return file;
}

}  // namespace

std::string IterationFile(const TuneGames& games, i32 iteration, i32 shard) {
  char name[80];
  std::snprintf(name, sizeof name, "iteration-%06d-shard-%d-of-%d.txt", iteration, shard, games.shards);
  return games.directory + "/" + name;
}

match::MatchOptions IterationMatch(const TuneGames& games, const SpsaState& state, const SpsaPoint& point) {
  match::MatchOptions options = games.match;
  // Both sides copy engines[0], so whatever the caller put in engines[1] is replaced.
  options.engines[0] = Side(games.match.engines[0], "plus", state, point.plus);
  options.engines[1] = Side(games.match.engines[0], "minus", state, point.minus);
  options.games = 2 * games.pairs;
  options.shuffle = true;
  // Depends only on the run's seed and the iteration, never on the shard, so all machines shuffle
  // alike. The shift clears the top bit.
  options.seed = SplitMix64(state.seed ^ SplitMix64(u64(point.iteration) + 1)) >> 1;
  options.shard = games.shard;
  options.shards = games.shards;
  options.resultsFile = IterationFile(games, point.iteration, games.shard);
  options.quiet = true;
  return options;
}

IterationOutcome PlayIteration(const TuneGames& games, const SpsaState& state, const SpsaPoint& point) {
  IterationOutcome outcome;
  const match::MatchOptions options = IterationMatch(games, state, point);
  if (const int status = match::RunMatch(options); status != 0) {
    outcome.status = status;
    outcome.problem = "the games of iteration " + std::to_string(point.iteration) + " could not be played";
    return outcome;
  }
  std::vector<match::ResultsFile> files;
  std::vector<std::string> names;
  for (i32 shard = 1; shard <= games.shards; ++shard) {
    const std::string path = IterationFile(games, point.iteration, shard);
    for (bool told = false;;) {
      // Checked on each pass, so a wait for another slice can be broken off after at most one
      // sleep.
      if (match::RunnerInterrupted()) {
        outcome.status = 1;
        outcome.problem =
            "interrupted in iteration " + std::to_string(point.iteration) + "; run the command again to go on";
        return outcome;
      }
      std::string problem;
      if (std::optional<match::ResultsFile> file = WholeSlice(path, options.games, shard, games.shards, problem)) {
        files.push_back(std::move(*file));
        names.push_back(path);
        break;
      }
      // This machine's match has already ended, so its own file will not grow and waiting for it
      // would never finish.
      if (!problem.empty() || shard == games.shard) {
        outcome.status = shard == games.shard ? 1 : 2;
        outcome.problem = problem.empty()
                              ? path + " does not hold all its games (interrupted?); run the command again to go on"
                              : problem;
        return outcome;
      }
      if (!told) std::fprintf(stderr, "zemtool tune: waiting for %s\n", path.c_str());
      told = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(games.pollMs));
    }
  }
  match::Scoreboard board;
  double cpu = 0;
  if (std::string problem = match::MergeSlices(files, names, board, cpu); !problem.empty()) {
    outcome.status = 2;
    outcome.problem = problem;
    return outcome;
  }
  i32 points = 0;
  for (const match::ResultsFile& file : files) {
    for (const match::ScoredGame& game : file.games) {
      // Shifts a game's 0, 1 or 2 points to -1, 0 or +1: three wins, a draw and two losses add up
      // to 1, a result of 1/6.
      points += game.points - 1;
      ++outcome.games;
    }
  }
  outcome.result = outcome.games == 0 ? 0.0 : double(points) / outcome.games;
  return outcome;
}

}  // namespace zem::tune
