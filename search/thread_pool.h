#pragma once

// The helper threads of a multi-threaded search. Every helper searches the main thread's root
// with its own thread part (position, history, killers, pickers, principal variation) and the
// shared part (settings, limits, transposition table), so that what one thread finds the others
// read; the main thread keeps the clock, the input, the output and the best move. Threads are
// made when the thread count changes and wait between searches.

#include <memory>
#include <vector>

#include "support/int_types.h"

namespace zem {

struct MainSearch;
struct SharedSearch;
class SearchWorker;
struct ThreadResult;

// The threads the machine can run at once, at least 1: the most "setoption threads" accepts.
i32 HardwareThreads();

class ThreadPool {
 public:
  explicit ThreadPool(SharedSearch& shared);
  ~ThreadPool();  // ends and joins every helper thread
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Keeps count helper threads (0 for a one-thread search), starting or ending threads only
  // when the count changes; fewer when no more threads can be started. Only while no search
  // runs.
  void SetHelperCount(i32 count);
  i32 HelperCount() const { return static_cast<i32>(workers.size()); }

  // Gives every helper main's position and root move list, and starts them; main must have set
  // up its root list. Makes settings.threads - 1 helpers first.
  void StartSearch(const MainSearch& main, i32 randomMargin);
  // Tells the running helpers to stop; each does so at its next input poll.
  void RequestStop();
  // Returns once no helper searches any more.
  void WaitUntilStopped();
  // The nodes the helpers have searched since StartSearch, as each last reported them (at
  // every input poll and at its end).
  u64 HelperNodes() const;
  // Appends each helper's last root result of the search to results.
  void CollectResults(std::vector<ThreadResult>& results) const;

 private:
  SharedSearch& shared;
  std::vector<std::unique_ptr<SearchWorker>> workers;
};

}  // namespace zem
