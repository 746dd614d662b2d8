#pragma once

// Move ordering: a per-ply picker that hands out the stored move, the good captures, two killer
// moves, the counter move (at the levels that keep them) and then everything else by history
// score, generating captures and quiet moves only when the earlier stages have not settled the
// node. Ordered by exchange, the captures that lose material come last, after the quiet moves.

#include "board/movegen.h"
#include "board/position.h"
#include "board/types.h"
#include "support/int_types.h"

namespace zem {

struct HistoryContext;

constexpr i32 HistorySize = 65536;
// Captures at least this good are served before the killers.
constexpr u16 GoodCaptureScore = 20200;

// The stage whose move the picker handed out last (the history and killer update depends on it).
enum class PickerPhase : i32 {
  Start,
  Hash,
  GoodCaptures,
  Killer1,
  Killer2,
  Counter,
  Remaining,
  LosingCaptures,  // ordered by exchange only
};

struct MovePicker {
  MoveEntry scratch;
  const i32* history;
  MoveEntry* list;
  i32 index;
  i32 count;
  PickerPhase phase;
  Move hashMove;
  Move killer1;
  Move killer2;
  Move counter;  // the quiet move that last refuted the opponent's previous move, or 0
  bool inCheck;  // the list holds the legal evasions, filled at set-up
  // At the levels with histories: the node's view of them, and which of them order its moves
  // (the quiet and continuation histories the later moves, the capture history the captures).
  const HistoryContext* histories;
  bool quietHistories;
  bool captureHistory;
  // Out of check, captures are good when their exchange does not lose (board/exchange.h); the
  // losing ones are kept at list[0..losingCount) and served after the quiet moves.
  bool exchangeOrder;
  i32 losingCount;
  i32 losingIndex;
};

// Index 0, empty list, first stage; killers are the node's ply's two killers. A counter move is
// served after them, out of check only. exchangeOrder: good and losing captures by exchange.
void InitPicker(MovePicker& picker, MoveEntry* list, const i32* history, Move hashMove, const Move killers[2],
                Move counter = NoMove, bool exchangeOrder = false);
// Orders the node's moves by the histories of the context (which outlives the picker's use).
void UseHistories(MovePicker& picker, const HistoryContext* context, bool quiet, bool capture);
// In check: fills the list with the legal evasions, keeping back the stored move and killers for
// their own stages (and clearing those that are not legal). Returns the number of legal moves.
i32 SetUpEvasions(MovePicker& picker, Position& position);
// The next move to try, or 0 when none is left. Not in check the caller still has to make the
// move with makeMove, which may refuse it; in check every move handed out is legal.
// The position is only read (an exchange is tried on it and taken back).
Move NextMove(MovePicker& picker, Position& position);

// Swaps the best-scored entry of index..count-1 (the first of equals) to index; its move.
Move PickBest(MovePicker& picker);
// Shell sort of list[begin..end) by score, largest first; equal scores keep their order.
void SortMoves(MoveEntry* list, i32 begin, i32 end);
// Scores list[begin..end) from the history table, scaled down together so each fits 16 bits.
void ScoreByHistory(MoveEntry* list, i32 begin, i32 end, const i32* history);
// With the capture history: the good captures ordered by their rank first and within it by the
// history (it can move a capture by up to half a rank: GoodCaptureRankStep a rank), still at or
// above GoodCaptureScore.
constexpr i32 GoodCaptureRankStep = 512;
void ScoreGoodCaptures(MoveEntry* list, i32 count, const HistoryContext& context, const Position& position);
// With the quiet histories: list[begin..end) by the quiet and continuation histories, captures
// among them by the capture history (or in the middle without it).
void ScoreByHistories(MoveEntry* list, i32 begin, i32 end, const HistoryContext& context, const Position& position,
                      bool captureHistory);
// A capture of an undefended piece, or of a piece worth more than the mover.
bool IsGoodCapture(const Position& position, Move move);

// Rewards the move that settled a node at the given depth (saturating) and makes it a killer.
void UpdateHistoryAndKillers(i32* history, Move killers[2], Move move, i32 depth);
// Takes from each quiet move tried before `best` at a node that it refuted what a cutoff at this
// depth earns, never going below zero, so that moves that keep failing sink in the order.
void PenalizeHistory(i32* history, const Move* tried, i32 count, Move best, i32 depth);
// Whether the best move found in this stage should teach the history and killers: good captures
// are found by their own ordering, and a stored move only teaches when it is not one of them.
bool ShouldUpdateHistory(PickerPhase phase, const Position& position, Move move);

}  // namespace zem
