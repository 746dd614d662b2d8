#include "search/search_worker.h"

#include <algorithm>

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

SearchWorker::SearchWorker(i32 helperIndex, const std::atomic<bool>& poolStop)
    : index(helperIndex), stop(poolStop), engine(std::make_unique<Engine>()) {
  engine->worker = this;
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

void SearchWorker::Start(const Engine& main, i32 margin) {
  Engine& e = *engine;
  e.settings = main.settings;
  e.limits = main.limits;
  // The main thread alone keeps the clock, the node and the depth limit: helpers go on until it
  // stops them, their deeper results filling the table for it.
  e.limits.mode = ModeDepth;
  e.limits.depthLimit = MaxDepth;
  e.limits.pollMask = std::min(main.limits.pollMask, HelperPollMask);
  e.bannedMoves = main.bannedMoves;
  e.position.copyFrom(main.position);
  e.hashTable.ShareTablesOf(main.hashTable);
  // The root list as the main thread built it; its scores order the first iteration.
  const MovePicker& root = main.pickers[0];
  InitPicker(e.pickers[0], e.moveLists[0], e.historyTable, root.hashMove, e.killers[0]);
  std::copy_n(root.list, root.count, e.pickers[0].list);
  e.pickers[0].count = root.count;
  randomMargin = margin;
  nodes.store(0, std::memory_order_relaxed);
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

void SearchWorker::ReportNodes() {
  nodes.store(engine->mainNodes + engine->quiescenceNodes, std::memory_order_relaxed);
}

bool SearchWorker::Poll() {
  ReportNodes();
  if (!stop.load(std::memory_order_relaxed)) return false;
  engine->stopRequested = 1;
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
// does not skip; it ends when told to stop, at a mate, or at the deepest depth.
void SearchWorker::Search() {
  Engine& e = *engine;
  ResetSearchState(e);
  for (i32 depth = 1; depth <= e.limits.depthLimit; ++depth) {
    if (stop.load(std::memory_order_relaxed)) break;
    if (SkipsDepth(index, depth)) continue;
    e.iterationDepth = depth;
    e.plyLimit = PlyLimitFor(depth);
    i32 count = 0;
    const i32 score = SearchRoot(e, true, depth, -Infinity, Infinity, randomMargin, count);
    if (e.stopRequested || score >= BestReachableAt(0) || count == 1) break;
  }
  ReportNodes();
}

}  // namespace zem
