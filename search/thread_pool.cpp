#include "search/thread_pool.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "search/main_search.h"
#include "search/search_worker.h"

namespace zem {

i32 HardwareThreads() {
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : static_cast<i32>(std::min(count, 1024u));
}

ThreadPool::ThreadPool(SharedSearch& sharedPart) : shared(sharedPart) {}

ThreadPool::~ThreadPool() { SetHelperCount(0); }

void ThreadPool::SetHelperCount(i32 count) {
  count = std::max(count, 0);
  while (HelperCount() > count) workers.pop_back();
  // A thread or its search tables that cannot be had (a process or memory limit) is no reason to stop
  // playing: the search goes on with the helpers there are.
  try {
    while (HelperCount() < count) workers.push_back(std::make_unique<SearchWorker>(HelperCount() + 1, shared));
  } catch (const std::exception&) {
  }
}

void ThreadPool::StartSearch(const MainSearch& main, i32 randomMargin) {
  SetHelperCount(shared.settings.threads - 1);
  shared.helpersStop.store(false, std::memory_order_relaxed);
  for (const auto& worker : workers) worker->Start(main, randomMargin);
}

void ThreadPool::RequestStop() { shared.helpersStop.store(true, std::memory_order_relaxed); }

void ThreadPool::WaitUntilStopped() {
  for (const auto& worker : workers) worker->Wait();
}

void ThreadPool::CollectResults(std::vector<ThreadResult>& results) const {
  for (const auto& worker : workers) results.push_back(worker->Result());
}

u64 ThreadPool::HelperNodes() const {
  u64 total = 0;
  for (const auto& worker : workers) total += worker->ReportedNodes();
  return total;
}

}  // namespace zem
