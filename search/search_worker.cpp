#include "search/search_worker.h"

#include <algorithm>

#include "search/main_search.h"

namespace zem {

namespace {

// A helper looks at the stop flag this often (every 1024 nodes), sooner than the main thread
// reads input, so that it stops well within the main thread's own stop latency.
constexpr u32 HelperPollMask = 1023;

// Which iterations a helper leaves out, so that the helpers spread over the next few depths
// instead of all searching the main thread's: helper k searches depth d unless
// ((d + phase) / size) is odd, with size and phase from its row. Rows repeat beyond the table.
struct DepthSkip {
  i32 size;
  i32 phase;
};
constexpr DepthSkip DepthSkips[] = {
    {1, 0}, {1, 1}, {2, 0}, {2, 1}, {2, 2}, {2, 3}, {3, 0}, {3, 1}, {3, 2}, {3, 3},
    {3, 4}, {3, 5}, {4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6}, {4, 7},
};
constexpr i32 DepthSkipRows = static_cast<i32>(std::size(DepthSkips));

bool SkipsDepth(i32 helperIndex, i32 depth) {
  const DepthSkip& skip = DepthSkips[(helperIndex - 1) % DepthSkipRows];
  return ((depth + skip.phase) / skip.size) % 2 != 0;
}

}  // namespace

SearchWorker::SearchWorker(i32 helperIndex, SharedSearch& shared) : index(helperIndex), search(shared, *this) {
  thread = std::thread([this] { Serve(); });
}

SearchWorker::~SearchWorker() {
  {
    std::lock_guard lock(mutex);
    exiting = true;
  }
  changed.notify_all();
  thread.join();
}

void SearchWorker::Start(const MainSearch& main, i32 margin) {
  ThreadSearch& t = search;
  t.position.copyFrom(main.thread.position);
  // The root list as the main thread built it; its scores order the first iteration.
  const MovePicker& root = main.thread.pickers[0];
  InitPicker(t.pickers[0], t.moveLists[0], t.historyTable, root.hashMove, t.killers[0]);
  std::copy_n(root.list, root.count, t.pickers[0].list);
  t.pickers[0].count = root.count;
  randomMargin = margin;
  nodes.store(0, std::memory_order_relaxed);
  // Before the thread wakes: the main thread must never count the last search's result.
  ClearRootResult(t);
  {
    std::lock_guard lock(mutex);
    searching = true;
  }
  changed.notify_all();
}

void SearchWorker::Wait() {
  std::unique_lock lock(mutex);
  changed.wait(lock, [this] { return !searching; });
}

void SearchWorker::ReportNodes() { nodes.store(search.mainNodes + search.quiescenceNodes, std::memory_order_relaxed); }

bool SearchWorker::Poll(ThreadSearch& own) {
  ReportNodes();
  if (!own.shared.helpersStop.load(std::memory_order_relaxed)) return false;
  own.stopRequested = true;
  return true;
}

void SearchWorker::Serve() {
  std::unique_lock lock(mutex);
  for (;;) {
    changed.wait(lock, [this] { return searching || exiting; });
    if (exiting) return;
    lock.unlock();
    Search();
    lock.lock();
    searching = false;
    changed.notify_all();
  }
}

// Iterative deepening like the main thread's, without output and over the depths this helper
// does not skip; it ends when told to stop, at a mate, or at the deepest depth. The main thread
// alone keeps the clock, the node and the depth limit: helpers go on until it stops them, their
// deeper results filling the table for it.
void SearchWorker::Search() {
  ThreadSearch& t = search;
  const std::atomic<bool>& stop = t.shared.helpersStop;
  ResetThreadSearch(t, std::min(t.shared.limits.pollMask, HelperPollMask));
  for (i32 depth = 1; depth <= MaxDepth; ++depth) {
    if (stop.load(std::memory_order_relaxed)) break;
    if (SkipsDepth(index, depth)) continue;
    t.iterationDepth = depth;
    t.plyLimit = PlyLimitFor(depth);
    i32 count = 0;
    const i32 score = SearchRoot(t, true, depth, -Infinity, Infinity, randomMargin, count);
    if (t.stopRequested || score >= BestReachableAt(0) || count == 1) break;
  }
  ReportNodes();
}

}  // namespace zem
