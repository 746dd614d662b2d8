#pragma once

// The main search: the shared part it owns, its own thread's part, and what only it has: the
// events it reports through and listens to, the ponder state, the ranked root lines of MultiPV
// and the helper threads. It lives for the whole run; its tables are large, so it is made once.

#include "board/types.h"
#include "search/scores.h"
#include "search/search_events.h"
#include "search/shared_search.h"
#include "search/thread_pool.h"
#include "search/thread_search.h"
#include "support/int_types.h"

namespace zem {

// One ranked root line of a MultiPV iteration.
struct RootLine {
  Move moves[PvRowLength] = {};
  u16 length = 0;
  i32 score = -Infinity;
};

// The most root lines a MultiPV search ranks.
constexpr i32 MaxMultiPv = 64;

struct MainSearch final : ThreadRole {
  MainSearch() = default;
  MainSearch(const MainSearch&) = delete;
  MainSearch& operator=(const MainSearch&) = delete;

  bool Poll(ThreadSearch& own) override;
  void RootMoveImproved(ThreadSearch& own, i32 depth, i32 score, i32 alpha, i32 beta) override;

  SharedSearch shared;
  ThreadSearch thread{shared, *this};
  // Reports and the controller's words during a search; null (in tests) reports nothing.
  SearchEvents* events = nullptr;
  // The running search ponders: the clock only arms the stop until the ponderhit.
  bool ponder = false;
  bool stopOnPonderhit = false;
  // What the controller said last during this search.
  ControllerWord lastHeard = ControllerWord::Nothing;
  i32 currentLine = 1;  // the multipv number of the root line being searched
  RootLine lines[MaxMultiPv];
  // The helper threads of a search with settings.threads above 1; last, so that they end before
  // the shared part they search with.
  ThreadPool helpers{shared};
};

// ---- The search driver (driver.cpp) ----
// The whole of a "go": trivial cases, book, iterative deepening, the final line. Writes the
// chosen move into bestMove when given.
void RunSearch(MainSearch& search, Move* bestMove = nullptr);
// The move a search answers with: the main thread's best, or at the levels where threads vote
// and with helpers searching one line, the move the threads' results vote for.
Move ChosenMove(const MainSearch& search);
// Clears the per-search state, starts the clock and prepares the evaluation of the root.
void ResetSearchState(MainSearch& search);

// ---- Input during a search (input_poll.cpp) ----
// The command part of the main search's poll alone: asks the events what the controller said
// and does it; true when it stops the search.
bool HeedController(MainSearch& search);
// The nodes of the running or last search, over all its threads.
u64 SearchedNodes(const MainSearch& search);

// ---- The root lines (root_lines.cpp) ----
// Whether the search leaves the book alone: analysis of several lines, a restricted root, a
// mate search.
bool SkipsBook(const MainSearch& search);
// Drops the root moves that the limits' searchMoves leave out (none when it names no legal
// move); returns the new count.
i32 RestrictRootMoves(MainSearch& search, i32 count);
// One iteration: SearchRoot, or with MultiPV K the K best root moves, each by a search of its
// own, reported best first at the end.
i32 SearchRootLines(MainSearch& search, bool pvsFlag, i32 depth, i32 alpha, i32 beta, i32 randomMargin, i32& count);
// The mate the limits ask for is found: the best line mates in mateMoves moves or fewer.
bool MateLimitReached(const MainSearch& search);

}  // namespace zem
