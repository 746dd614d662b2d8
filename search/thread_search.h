#pragma once

// What one thread of a search owns: its copy of the position, the principal-variation rows, the
// history, killers, counter moves and move pickers, its node counts. The main search and every
// helper thread each have one, with a reference to the shared part; the search functions take
// it, so there is one copy of the search for all threads.

#include <atomic>
#include <memory>

#include "board/movegen.h"
#include "board/position.h"
#include "board/types.h"
#include "eval/nnue/accumulator.h"
#include "search/histories.h"
#include "search/move_picker.h"
#include "search/scores.h"
#include "search/pruning.h"
#include "search/shared_search.h"
#include "search/singular.h"
#include "support/int_types.h"
#include "support/wide_string.h"

namespace zem {

struct ThreadSearch;

// What the main search and a helper do differently, at the two points where they differ.
class ThreadRole {
 public:
  virtual ~ThreadRole() = default;
  // The input poll: true when the thread must stop (its stopRequested is then set).
  virtual bool Poll(ThreadSearch& thread) = 0;
  // A new best move of the root (the main search shows it; a helper keeps it to itself).
  virtual void RootMoveImproved(ThreadSearch& thread, i32 depth, i32 score, i32 alpha, i32 beta) = 0;
};

struct ThreadSearch {
  ThreadSearch(SharedSearch& sharedPart, ThreadRole& threadRole) : shared(sharedPart), role(threadRole) {}
  ThreadSearch(const ThreadSearch&) = delete;
  ThreadSearch& operator=(const ThreadSearch&) = delete;

  SharedSearch& shared;
  ThreadRole& role;
  Position position;
  // Row p holds the principal variation found from ply p; a 0 move ends a row.
  Move pvLine[MaxSearchPly][PvRowLength] = {};
  u16 pvLength[MaxSearchPly] = {};
  i32 historyTable[HistorySize] = {};
  MoveEntry moveLists[MaxSearchPly][MaxMoveEntries] = {};
  Move killers[MaxSearchPly][2] = {};
  // Indexed by a move: the quiet move that last refuted it (levels with counter moves only).
  Move counterMoves[HistorySize] = {};
  // The histories of the levels that keep them (made once with the thread, some megabytes), and
  // each ply's view of them.
  std::unique_ptr<SearchHistories> histories = std::make_unique<SearchHistories>();
  // The game whose searches taught histories->correction (it is kept from move to move).
  u32 correctionGame = ~0u;
  HistoryContext historyContexts[MaxSearchPly] = {};
  // The move a ply's singular test leaves out (0 for none), and how often the test extended and
  // cut (figures for tests and benchmarks).
  Move excludedMoves[MaxSearchPly] = {};
  u64 singularExtensions = 0;
  u64 multiCuts = 0;
  // Double extensions on the line being searched.
  i32 doubleExtensions = 0;
  // Each ply's static score along the line (NoScore where none was taken), for "improving".
  i32 staticScores[MaxSearchPly] = {};
  // pickers[0] with moveLists[0] is the root move list of the running search.
  MovePicker pickers[MaxSearchPly] = {};
  // The network's first-layer sums of the positions along this thread's line.
  nnue::AccumulatorStack accumulators;
  bool stopRequested = false;
  i32 iterationDepth = 0;
  i32 plyLimit = 0;           // main searches drop into quiescence at this ply (at most MaxDepth)
  i32 bestScore = -Infinity;  // the score of the best root move, without the random margin
  i32 selDepth = 0;           // the deepest ply reached
  u64 mainNodes = 0;
  u64 quiescenceNodes = 0;
  // The best root move so far with its score and depth, packed for the threads' vote
  // (thread_vote.h); 0 when there is none yet.
  std::atomic<u64> rootResult{0};
  // Input is polled every pollMask + 1 main nodes; the next poll is due from nextPollAt.
  u32 pollMask = 4095;
  u64 nextPollAt = 4096;
};

// Clears the per-search state of the thread (tables, counters, flags) and prepares the
// evaluation of its root position; the next poll is due after pollMask + 1 nodes.
void ResetThreadSearch(ThreadSearch& thread, u32 pollMask);

// Calls the thread's poll (and schedules the next); true when the search must stop.
bool PollInput(ThreadSearch& thread);

// ---- The root (root_search.cpp) ----
// Whether "banmoves" excluded the move from this search.
bool IsBanned(const SharedSearch& shared, Move move);
// Fills the root list (pickers[0] over moveLists[0]) with the legal moves that are not banned,
// hashMove scored first and the rest in generation order. Returns the number of moves.
i32 BuildRootMoveList(ThreadSearch& thread, Move hashMove);
// The best move first next time, and the earlier best moves early.
void RescoreRootList(MovePicker& root, Move best);
// One iteration over the root list. count receives the number of moves that do not lose by
// mate at once. Returns NoScore when the search was stopped.
i32 SearchRoot(ThreadSearch& thread, bool pvsFlag, i32 depth, i32 alpha, i32 beta, i32 randomMargin, i32& count);
// The principal variation as move texts: the moves that can be played from the position, up to
// max(depth, 1) of them (200 for a mate), ending after the first repeated position.
MxStringW FormatPv(Position& position, const Move* line, i32 depth, bool mate);
// The second move of the thread's best line when it can be played after best: what to ponder on.
Move PlayableReply(ThreadSearch& thread, Move best);
// The plyLimit of an iteration: 32 below depth 5, 64 below 9, else depth squared, at most
// MaxDepth.
i32 PlyLimitFor(i32 depth);

// ---- The searches (alpha_beta.cpp, quiescence.cpp) ----
// Row ply of the principal variation becomes move followed by row ply + 1.
void ExtendPv(ThreadSearch& thread, i32 ply, Move move);
i32 SearchPV(ThreadSearch& thread, i32 depth, i32 alpha, i32 beta);
i32 SearchZeroWindow(ThreadSearch& thread, i32 depth, i32 beta, bool allowNull);
i32 SearchQuiescence(ThreadSearch& thread, i32 alpha, i32 beta);
// The singular test of a node's stored move at the level: its stored lower bound, less a margin,
// against a search of the other moves at half the depth. Called before the node's picker is set
// up, since the test searches the same ply.
SingularResult TestSingular(ThreadSearch& thread, const LevelParams& level, i32 ply, i32 depth, i32 beta, Move hashMove,
                            bool pvNode);

}  // namespace zem
