#pragma once

// The threads' vote on the best move: each thread's last root result (the best move of the
// deepest iteration it has reached, with its score and that depth) speaks for its move with a
// weight that grows with both depth and score, so that a deeper search outweighs a shallower one
// of the same score.

#include <atomic>
#include <span>

#include "board/types.h"
#include "search/thread_search.h"
#include "support/int_types.h"

namespace zem {

struct ThreadResult {
  Move move = NoMove;
  i32 score = 0;
  i32 depth = 0;
};

// Written by the thread at each new best root move, read by the main thread at the answer.
void RecordRootResult(ThreadSearch& thread, Move move, i32 score, i32 depth);
// The last result recorded since the thread's result was last cleared; no move when none.
ThreadResult RootResultOf(const ThreadSearch& thread);
void ClearRootResult(ThreadSearch& thread);

// The move whose results weigh most: each result adds (score - the lowest score + VoteScoreBase)
// * depth to its move. On a tie the move of the earlier result wins (the main thread's comes
// first). NoMove when no result has a move.
constexpr i32 VoteScoreBase = 8;
Move VoteBestMove(std::span<const ThreadResult> results);

}  // namespace zem
