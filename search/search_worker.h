#pragma once

// One helper thread of a search and the engine it searches with.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "search/engine.h"
#include "support/int_types.h"

namespace zem {

class SearchWorker {
 public:
  // Helper number index (1 for the first helper) of a pool whose stop flag is stop. Starts its
  // thread, which waits for the first search.
  SearchWorker(i32 index, const std::atomic<bool>& stop);
  ~SearchWorker();  // ends and joins the thread; only while it does not search
  SearchWorker(const SearchWorker&) = delete;
  SearchWorker& operator=(const SearchWorker&) = delete;

  // Copies what the search needs from the main engine and wakes the thread. Only while the
  // helper does not search; the main thread may then go on with its own search at once.
  void Start(const Engine& main, i32 randomMargin);
  // Returns once the helper does not search any more.
  void Wait();

  // The helper's input poll, from PollInput: reports its nodes and obeys the pool's stop.
  bool Poll();
  u64 ReportedNodes() const { return nodes.load(std::memory_order_relaxed); }

 private:
  void Serve();
  void Search();
  void ReportNodes();

  const i32 index;
  const std::atomic<bool>& stop;
  i32 randomMargin = 0;
  std::unique_ptr<Engine> engine;
  std::atomic<u64> nodes{0};
  std::mutex mutex;
  std::condition_variable changed;
  bool searching = false;  // with mutex
  bool exiting = false;    // with mutex
  std::thread thread;      // last: it starts once everything else is built
};

}  // namespace zem
