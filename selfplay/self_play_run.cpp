/*
 * Spreads the games over threads and writes them in number order. Each thread claims the next
 * number, plays that game and leaves it in a shared map; the calling thread waits for the number
 * that is due, appends its records, tallies it and reports. The writer and the progress belong to
 * the calling thread alone, so only the map needs the lock. The threads use locals of RunSelfPlay
 * by reference and are joined before it returns.
 */
#include "selfplay/self_play_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "selfplay/record_file.h"
#include "support/stopwatch.h"

namespace zem::selfplay {

namespace {

// What the game threads hand to the writer, by game number.
struct Finished {
  std::mutex mutex;
  std::condition_variable ready;
  // Guarded by mutex; holds games that finished before their turn to be written.
  std::map<u64, GameRecord> games;
};

void Tally(RunProgress& progress, const GameRecord& game) {
  ++progress.gamesDone;
  progress.positions += game.records.size();
  if (game.redResult > 0) ++progress.redWins;
  if (game.redResult == 0) ++progress.draws;
  if (game.redResult < 0) ++progress.blackWins;
  if (game.ending == match::Ending::Adjudicated) ++progress.adjudicated;
}

}  // namespace

// shard runs from 1 to shards. Ten games in 3 shards have bounds 0, 3, 6, 10, so blocks of 3, 3
// and 4; each block ends where the next begins.
GameBlock ShardGames(u64 firstGame, u64 games, u64 shard, u64 shards) {
  // games * shard stays far inside 64 bits for any run (games below 2^40, shards below 2^20).
  const u64 from = games * (shard - 1) / shards;
  const u64 to = games * shard / shards;
  return {firstGame + from, to - from};
}

std::string RunSelfPlay(const RunOptions& options, const std::function<void(const RunProgress&)>& report,
                        std::string& notes) {
  const u64 end = options.firstGame + options.games;
  // No more threads than games, yet at least one; with no games that thread finds nothing to claim
  // and ends.
  const i32 threadCount = static_cast<i32>(std::max<u64>(1, std::min<u64>(options.threads, options.games)));
  // The engines are built here, so that a network file they refuse stops the run before the
  // output is touched.
  std::vector<std::unique_ptr<GameSearch>> searches;
  for (i32 t = 0; t < threadCount; ++t) {
    searches.push_back(std::make_unique<GameSearch>(options.hashLog2Bytes));
    if (std::string refusal = searches.back()->UseEvaluation(options.evaluation); !refusal.empty()) return refusal;
  }
  RecordWriter writer;
  std::string error = writer.Open(options.outPath, notes);
  if (!error.empty()) return error;

  Finished finished;
  std::atomic<u64> nextGame{options.firstGame};
  std::atomic<bool> abandon{false};
  std::vector<std::thread> threads;
  for (i32 t = 0; t < threadCount; ++t) {
    threads.emplace_back([&, t] {
      // fetch_add gives each number to one thread only. abandon is looked at between games, so a
      // game under way is played out first.
      for (u64 index; !abandon.load() && (index = nextGame.fetch_add(1)) < end;) {
        GameRecord game = PlayGame(*searches[t], options.rules, GameSeed(options.seed, index));
        const std::lock_guard<std::mutex> lock(finished.mutex);
        finished.games.emplace(index, std::move(game));
        finished.ready.notify_all();
      }
    });
  }

  RunProgress progress;
  progress.games = options.games;
  MxStopwatch clock;
  i64 lastReport = 0;
  for (u64 index = options.firstGame; index < end && error.empty();) {
    GameRecord game;
    bool arrived = false;
    {
      std::unique_lock<std::mutex> lock(finished.mutex);
      // The timeout lets progress be reported while a long game holds up its turn; the same index
      // is then waited for again.
      finished.ready.wait_for(lock, std::chrono::milliseconds(200), [&] { return finished.games.count(index) != 0; });
      const auto found = finished.games.find(index);
      if (found != finished.games.end()) {
        game = std::move(found->second);
        finished.games.erase(found);
        arrived = true;
      }
    }
    if (arrived) {
      error = writer.Append(game.records);
      if (!error.empty()) break;
      // Tallied only after the append succeeded, so the progress counts written games.
      Tally(progress, game);
      ++index;
    }
    progress.elapsedMs = clock.ElapsedMs();
    if (progress.elapsedMs - lastReport >= 1000) {
      lastReport = progress.elapsedMs;
      report(progress);
    }
  }
  // After a write error this stops the threads from claiming more games; after a full run there
  // are none left.
  abandon = true;
  for (std::thread& thread : threads) thread.join();
  progress.elapsedMs = clock.ElapsedMs();
  report(progress);
  return error;
}

}  // namespace zem::selfplay
