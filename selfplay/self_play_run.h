#pragma once

// A self-play run: games numbered firstGame.. on several threads, each game seeded from the
// run's seed and its number, written to the file in number order, so that the same options
// give the same file whatever the threads' timing.

#include <functional>
#include <string>

#include "selfplay/self_play_game.h"
#include "support/int_types.h"

namespace zem::selfplay {

struct RunOptions {
  GameRules rules;
  Evaluation evaluation;
  std::string outPath;
  u64 games = 100;
  u64 firstGame = 0;
  u64 seed = 1;
  i32 threads = 1;
  i32 hashLog2Bytes = 22;
};

struct RunProgress {
  u64 gamesDone = 0;
  u64 games = 0;
  u64 positions = 0;  // written by this run
  i64 elapsedMs = 0;
  i64 redWins = 0;
  i64 draws = 0;
  i64 blackWins = 0;
  i64 adjudicated = 0;
};

// The games of shard k of n (from 1) of a run of `games` games from firstGame: the k-th of n
// blocks of consecutive numbers, as even as they divide, so that the shards' files in their
// order, one after another, are the file of the whole run.
struct GameBlock {
  u64 firstGame = 0;
  u64 games = 0;
};
GameBlock ShardGames(u64 firstGame, u64 games, u64 shard, u64 shards);

// Plays the run and appends its records to options.outPath. report is called about once a
// second and at the end, from the calling thread. notes receives remarks that are no error
// (a partial record cut off). Empty on success, else the reason (nothing more is written after
// it; what was written stays whole records).
std::string RunSelfPlay(const RunOptions& options, const std::function<void(const RunProgress&)>& report,
                        std::string& notes);

}  // namespace zem::selfplay
