// The per-search state of one thread, and the poll every thread makes at its own intervals.
#include "search/thread_search.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "eval/evaluate.h"
#include "search/pruning.h"
#include "search/thread_vote.h"

namespace zem {

void ResetThreadSearch(ThreadSearch& thread, u32 pollMask) {
  thread.position.searchPly = 0;
  std::fill(std::begin(thread.historyTable), std::end(thread.historyTable), 0);
  for (auto& pair : thread.killers) pair[0] = pair[1] = NoMove;
  std::fill(std::begin(thread.excludedMoves), std::end(thread.excludedMoves), NoMove);
  thread.singularExtensions = 0;
  thread.multiCuts = 0;
  thread.doubleExtensions = 0;
  std::fill(std::begin(thread.counterMoves), std::end(thread.counterMoves), NoMove);
  const LevelParams& level = LevelParamsFor(thread.shared.settings.pruningLevel);
  const HistoryParams& histories = level.histories;
  // The move histories start afresh with each search; the correction history, slow to learn,
  // keeps what the game's earlier searches taught it.
  static_assert(offsetof(SearchHistories, correction) + sizeof(CorrectionHistory) == sizeof(SearchHistories));
  if (histories.continuation || histories.capture)
    std::memset(thread.histories.get(), 0, offsetof(SearchHistories, correction));
  if (thread.correctionGame != thread.shared.gameNumber) {
    thread.histories->correction = {};
    thread.correctionGame = thread.shared.gameNumber;
  }
  PrepareEvaluation(thread.position);
  thread.mainNodes = 0;
  thread.quiescenceNodes = 0;
  thread.pollMask = pollMask;
  thread.nextPollAt = u64{pollMask} + 1;
  thread.stopRequested = false;
  thread.plyLimit = 0;
  thread.iterationDepth = 0;
  thread.selDepth = 0;
  ClearRootResult(thread);
}

bool PollInput(ThreadSearch& thread) {
  // Rounds up to the next multiple of pollMask + 1, which needs a mask of all low bits: at 5000
  // nodes with mask 4095 the next poll is due at 8192.
  thread.nextPollAt = (thread.mainNodes | thread.pollMask) + 1;
  return thread.role.Poll(thread);
}

}  // namespace zem
