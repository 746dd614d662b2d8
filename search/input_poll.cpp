// The main search's input poll: its limits, then what the controller said.
#include "search/main_search.h"

namespace zem {

namespace {

// Returns true so that a caller can set the flag and report the stop in one statement.
bool Stop(ThreadSearch& thread) {
  thread.stopRequested = true;
  return true;
}

}  // namespace

u64 SearchedNodes(const MainSearch& search) {
  return search.thread.mainNodes + search.thread.quiescenceNodes + search.helpers.HelperNodes();
}

bool MainSearch::Poll(ThreadSearch& own) {
  const SearchLimits& limits = shared.limits;
  // The limit itself may be reached: with 1000, the first poll that counts 1001 or more stops.
  if ((limits.mode & ModeNodes) != 0 && SearchedNodes(*this) > limits.nodeLimit) return Stop(own);
  // The clock is ignored while pondering; after a ponderhit clears the flag, it counts from the
  // next poll on.
  if ((limits.mode & ModeClock) != 0 && !ponder && static_cast<u64>(shared.timer.ElapsedMs()) > limits.timeHardLimit) {
    return Stop(own);
  }
  return HeedController(*this);
}

bool HeedController(MainSearch& search) {
  if (search.events == nullptr) return false;
  const ControllerWord word = search.events->Listen();
  if (word == ControllerWord::Nothing) return false;
  // Stop and Quit end the search alike, so only this keeps them apart; hearing nothing leaves the
  // earlier word.
  search.lastHeard = word;
  switch (word) {
    case ControllerWord::Stop:
    case ControllerWord::Quit:
      return Stop(search.thread);
    case ControllerWord::PonderHit:
      if (search.stopOnPonderhit) return Stop(search.thread);
      search.ponder = false;
      return false;
    default:
      return false;
  }
}

}  // namespace zem
