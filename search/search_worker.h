#pragma once

// One helper thread of a search and the thread part it searches with.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "search/thread_search.h"
#include "search/thread_vote.h"
#include "support/int_types.h"

namespace zem {

struct MainSearch;

class SearchWorker final : public ThreadRole {
 public:
  // Helper number index (1 for the first helper) searching with the shared part. Starts its
  // thread, which waits for the first search.
  SearchWorker(i32 index, SharedSearch& shared);
  ~SearchWorker() override;  // ends and joins the thread; only while it does not search
  SearchWorker(const SearchWorker&) = delete;
  SearchWorker& operator=(const SearchWorker&) = delete;

  // Copies the root position and move list from the main search and wakes the thread. Only
  // while the helper does not search; the main thread may then go on with its own search at once.
  void Start(const MainSearch& main, i32 randomMargin);
  // Returns once the helper does not search any more.
  void Wait();

  // The helper's input poll: reports its nodes and obeys the shared stop.
  bool Poll(ThreadSearch& own) override;
  // A helper's root results only fill the table.
  void RootMoveImproved(ThreadSearch&, i32, i32, i32, i32) override {}
  u64 ReportedNodes() const { return nodes.load(std::memory_order_relaxed); }
  // The helper's last root result of this search, for the vote.
  ThreadResult Result() const { return RootResultOf(search); }

 private:
  void Serve();
  void Search();
  void ReportNodes();

  const i32 index;
  i32 randomMargin = 0;
  ThreadSearch search;
  std::atomic<u64> nodes{0};
  std::mutex mutex;
  std::condition_variable changed;
  bool searching = false;  // with mutex
  bool exiting = false;    // with mutex
  std::thread thread;      // last: it starts once everything else is built
};

}  // namespace zem
