/*
 * Hands out a node's moves one at a time, doing generation and scoring as late as it can so that
 * an early cutoff saves both. InitPicker must come first, since it resets every field that
 * UseHistories and SetUpEvasions change; NextMove is then called until it returns 0. The captures,
 * and later the quiet moves, share one caller-owned list, and index marks the first entry not yet
 * dealt with. The remaining functions score and sort that list, or teach the history and killers
 * once a node is settled.
 */
#include "search/move_picker.h"

#include <limits>

#include "board/exchange.h"
#include "board/tables.h"
#include "search/histories.h"

namespace zem {

namespace {

// Each gap is three times the one before plus one; the 1 in front makes the last pass a plain
// insertion sort.
constexpr i32 ShellGaps[] = {1, 4, 13, 40, 121, 364, 1093};

// The last entry fills the hole, so order is lost and a loop over the list must look at index i
// again.
void RemoveEntry(MovePicker& picker, i32 i) {
  --picker.count;
  picker.list[i] = picker.list[picker.count];
}

// The next good capture of the list not already served as the stored move, or 0; the first
// capture below the threshold stays in place for the last stage.
Move NextGoodCapture(MovePicker& picker) {
  while (picker.index < picker.count) {
    const Move move = PickBest(picker);
    if (move == picker.hashMove) {
      ++picker.index;
      continue;
    }
    // PickBest found nothing higher, so every capture left is below the threshold too. The index
    // stays put, which leaves them to be sorted in with the quiet moves.
    if (picker.list[picker.index].orderScore < GoodCaptureScore) return NoMove;
    ++picker.index;
    return move;
  }
  return NoMove;
}

// Ordered by exchange: the next capture that does not lose material, or 0 once every capture
// is served or kept back with the losing ones.
Move NextCaptureByExchange(MovePicker& picker, Position& position) {
  while (picker.index < picker.count) {
    const Move move = PickBest(picker);
    if (move != picker.hashMove && !staticExchangeAtLeast(position, move, 0)) {
      // Entries from losingCount to index - 1 have been served or skipped, so the first of them
      // may move into the vacated slot. With losingCount 1 and index 3, entry 1 goes to slot 3 and
      // the losing capture, still held in scratch by PickBest, takes slot 1.
      picker.list[picker.index] = picker.list[picker.losingCount];
      picker.list[picker.losingCount] = picker.scratch;
      ++picker.losingCount;
      ++picker.index;
      continue;
    }
    ++picker.index;
    if (move != picker.hashMove) return move;
  }
  return NoMove;
}

bool Served(const MovePicker& picker, Move move) {
  return move == picker.hashMove || move == picker.killer1 || move == picker.killer2 || move == picker.counter;
}

// In check a killer that is still set was found among the legal evasions by SetUpEvasions, so it
// needs no second test.
bool KillerUsable(const MovePicker& picker, const Position& position, Move killer) {
  if (killer == NoMove) return false;
  return picker.inCheck || position.isValidMove(killer);
}

}  // namespace

// The killers are copied, so later changes to the ply's killers do not disturb a picker in use;
// the list and history are only pointed to and must outlive it.
void InitPicker(MovePicker& picker, MoveEntry* list, const i32* history, Move hashMove, const Move killers[2],
                Move counter, bool exchangeOrder) {
  picker.scratch = MoveEntry{};
  picker.history = history;
  picker.list = list;
  picker.index = 0;
  picker.count = 0;
  picker.phase = PickerPhase::Start;
  picker.hashMove = hashMove;
  picker.killer1 = killers[0];
  picker.killer2 = killers[1];
  picker.counter = counter;
  picker.inCheck = false;
  picker.exchangeOrder = exchangeOrder;
  picker.losingCount = 0;
  picker.losingIndex = 0;
  picker.histories = nullptr;
  picker.quietHistories = false;
  picker.captureHistory = false;
}

// A null context turns both flags off, and the context is dereferenced only under one of them.
void UseHistories(MovePicker& picker, const HistoryContext* context, bool quiet, bool capture) {
  picker.histories = context;
  picker.quietHistories = quiet && context != nullptr;
  picker.captureHistory = capture && context != nullptr;
}

// The returned count includes the moves taken out for their own stages, so it can exceed
// picker.count. The stored move is compared first: a killer equal to it is never met and gets
// cleared, which prevents serving it twice.
i32 SetUpEvasions(MovePicker& picker, Position& position) {
  picker.inCheck = true;
  picker.counter = NoMove;
  picker.exchangeOrder = false;
  picker.count = generateEvasions(position, picker.list, position.lastCheckInfo());
  bool hashMet = false;
  bool killer1Met = false;
  bool killer2Met = false;
  i32 legal = 0;
  // No increment here: after a removal, slot i holds a move not yet examined.
  for (i32 i = 0; i < picker.count;) {
    const Move move = picker.list[i].move;
    // King safety alone decides legality; with the history full, the make of the search refuses
    // the move instead.
    if (!position.keepsKingSafe(move)) {
      RemoveEntry(picker, i);
      continue;
    }
    ++legal;
    // The stored move and the killers are served by their own stages.
    if (!hashMet && move == picker.hashMove) {
      hashMet = true;
      RemoveEntry(picker, i);
    } else if (!killer1Met && move == picker.killer1) {
      killer1Met = true;
      RemoveEntry(picker, i);
    } else if (!killer2Met && move == picker.killer2) {
      killer2Met = true;
      RemoveEntry(picker, i);
    } else {
      ++i;
    }
  }
  if (!hashMet) picker.hashMove = NoMove;
  if (!killer1Met) picker.killer1 = NoMove;
  if (!killer2Met) picker.killer2 = NoMove;
  return legal;
}

// The phase is set before each return, so it names the stage of the move just handed out and the
// next call resumes behind it. After killer1 is returned, for example, the switch enters at
// Killer1 and tries killer2.
Move NextMove(MovePicker& picker, Position& position) {
  switch (picker.phase) {
    case PickerPhase::Start:
      picker.phase = PickerPhase::Hash;
      if (picker.hashMove != NoMove && (picker.inCheck || position.isValidMove(picker.hashMove))) {
        return picker.hashMove;
      }
      [[fallthrough]];
    case PickerPhase::Hash:
      picker.phase = PickerPhase::GoodCaptures;
      picker.index = 0;
      if (!picker.inCheck) {
        picker.count = generateCaptures(position, picker.list);
        if (picker.captureHistory) ScoreGoodCaptures(picker.list, picker.count, *picker.histories, position);
      }
      [[fallthrough]];
    case PickerPhase::GoodCaptures: {
      const Move move = picker.exchangeOrder ? NextCaptureByExchange(picker, position) : NextGoodCapture(picker);
      if (move != NoMove) return move;
      picker.phase = PickerPhase::Killer1;
      if (picker.killer1 != picker.hashMove && KillerUsable(picker, position, picker.killer1)) {
        return picker.killer1;
      }
    }
      [[fallthrough]];
    case PickerPhase::Killer1:
      picker.phase = PickerPhase::Killer2;
      if (picker.killer2 != picker.hashMove && picker.killer2 != picker.killer1 &&
          KillerUsable(picker, position, picker.killer2)) {
        return picker.killer2;
      }
      [[fallthrough]];
    case PickerPhase::Killer2:
      picker.phase = PickerPhase::Counter;
      // Quiet only, so that it never repeats a capture of the earlier stages.
      if (picker.counter != NoMove && picker.counter != picker.hashMove && picker.counter != picker.killer1 &&
          picker.counter != picker.killer2 && position.board[toSquare(picker.counter)] == 0 &&
          position.isValidMove(picker.counter)) {
        return picker.counter;
      }
      // A counter move that was not handed out must be forgotten, or Served would drop it from the
      // remaining moves, for instance when it is a capture here.
      picker.counter = NoMove;
      [[fallthrough]];
    case PickerPhase::Counter:
      picker.phase = PickerPhase::Remaining;
      // Quiet moves go behind the captures still waiting at index, and both are scored and sorted
      // together. Losing captures kept by exchange lie before index and are not touched.
      if (!picker.inCheck) picker.count += generateQuietMoves(position, picker.list + picker.count);
      if (picker.quietHistories) {
        ScoreByHistories(picker.list, picker.index, picker.count, *picker.histories, position, picker.captureHistory);
      } else {
        ScoreByHistory(picker.list, picker.index, picker.count, picker.history);
      }
      SortMoves(picker.list, picker.index, picker.count);
      [[fallthrough]];
    case PickerPhase::Remaining:
      while (picker.index < picker.count) {
        const Move move = picker.list[picker.index++].move;
        if (!Served(picker, move)) return move;
      }
      if (!picker.exchangeOrder) return NoMove;
      picker.phase = PickerPhase::LosingCaptures;
      [[fallthrough]];
    case PickerPhase::LosingCaptures:
      while (picker.losingIndex < picker.losingCount) {
        const Move move = picker.list[picker.losingIndex++].move;
        // A losing capture may already have been served as a killer.
        if (!Served(picker, move)) return move;
      }
      return NoMove;
  }
  return NoMove;
}

Move PickBest(MovePicker& picker) {
  i32 best = picker.index;
  for (i32 i = picker.index + 1; i < picker.count; ++i) {
    if (picker.list[i].orderScore > picker.list[best].orderScore) best = i;
  }
  picker.scratch = picker.list[best];
  picker.list[best] = picker.list[picker.index];
  picker.list[picker.index] = picker.scratch;
  return picker.scratch.move;
}

void SortMoves(MoveEntry* list, i32 begin, i32 end) {
  const i32 n = end - begin;
  if (n <= 1) return;
  // Only gaps smaller than the range can compare anything: 30 entries start at gap 13, then use 4
  // and 1.
  i32 g = static_cast<i32>(std::size(ShellGaps)) - 1;
  while (g > 0 && ShellGaps[g] >= n) --g;
  for (; g >= 0; --g) {
    const i32 gap = ShellGaps[g];
    for (i32 i = begin + gap; i < end; ++i) {
      const MoveEntry taken = list[i];
      i32 j = i;
      while (j - gap >= begin && list[j - gap].orderScore < taken.orderScore) {
        list[j] = list[j - gap];
        j -= gap;
      }
      list[j] = taken;
    }
  }
}

// When a value exceeds 16 bits, it and all scores already written are shifted down alike, and
// later values start with that shift. A value of 200000 has top bit 17, so everything is divided
// by 4 and it becomes 50000. Histories must not be negative, as the cast would turn them into
// large scores.
void ScoreByHistory(MoveEntry* list, i32 begin, i32 end, const i32* history) {
  i32 shift = 0;
  for (i32 i = begin; i < end; ++i) {
    i32 v = history[list[i].move] >> shift;
    if (v > 65535) {
      i32 top = 31;
      while (((v >> top) & 1) == 0) --top;
      const i32 t = top - 15;
      for (i32 j = begin; j < i; ++j) list[j].orderScore = static_cast<u16>(list[j].orderScore >> t);
      v >>= t;
      shift += t;
    }
    list[i].orderScore = static_cast<u16>(v);
  }
}

namespace {

// A signed history score as an order score, zero in the middle.
u16 CenteredOrderScore(i32 score) {
  // Scores from -65536 to 65535 fit after halving; 8192 becomes 36864, while -70000 is clamped to
  // 0.
  const i32 v = (score >> 1) + 32768;
  return static_cast<u16>(v < 0 ? 0 : v > 65535 ? 65535 : v);
}

}  // namespace

void ScoreGoodCaptures(MoveEntry* list, i32 count, const HistoryContext& context, const Position& position) {
  for (i32 i = 0; i < count; ++i) {
    MoveEntry& entry = list[i];
    if (entry.orderScore < GoodCaptureScore) continue;
    const i32 history = CaptureEntry(*context.tables, position, entry.move);
    const i32 rank = entry.orderScore - GoodCaptureScore;
    // A history within plus or minus HistoryLimit adds 0 to 256, less than one rank step, so ranks
    // never cross. Rank 3 with history 0 gives 20200 + 1536 + 128 = 21864. Ranks up to 88 fit the
    // 16 bits.
    entry.orderScore = static_cast<u16>(GoodCaptureScore + rank * GoodCaptureRankStep +
                                        (history + HistoryLimit) * GoodCaptureRankStep / (4 * HistoryLimit));
  }
}

void ScoreByHistories(MoveEntry* list, i32 begin, i32 end, const HistoryContext& context, const Position& position,
                      bool captureHistory) {
  for (i32 i = begin; i < end; ++i) {
    const Move move = list[i].move;
    i32 score = 0;
    // A capture without capture history keeps score 0 and so ties with quiet moves of neutral
    // history.
    if (position.board[toSquare(move)] == 0) {
      score = QuietScore(context, position, move);
    } else if (captureHistory) {
      score = CaptureEntry(*context.tables, position, move);
    }
    list[i].orderScore = CenteredOrderScore(score);
  }
}

bool IsGoodCapture(const Position& position, Move move) {
  const int to = toSquare(move);
  const int victim = position.board[to];
  if (victim == 0) return false;
  if (!position.isDefendedBy(pieceSideOf[victim], to)) return true;
  return PieceValue[victim] > PieceValue[position.board[fromSquare(move)]];
}

void UpdateHistoryAndKillers(i32* history, Move killers[2], Move move, i32 depth) {
  // Long analyses would overflow a plain sum of squared depths.
  const i64 sum = static_cast<i64>(history[move]) + static_cast<i64>(depth) * depth;
  history[move] = sum > std::numeric_limits<i32>::max() ? std::numeric_limits<i32>::max() : static_cast<i32>(sum);
  // The test keeps the two killers distinct: repeating the first changes nothing, and repeating
  // the second swaps them.
  if (killers[0] != move) {
    killers[1] = killers[0];
    killers[0] = move;
  }
}

// At depth 6 a history of 50 drops to 14, and a second penalty leaves 0. The floor keeps the table
// non-negative, as ScoreByHistory needs.
void PenalizeHistory(i32* history, const Move* tried, i32 count, Move best, i32 depth) {
  const i32 malus = depth * depth;
  for (i32 i = 0; i < count; ++i) {
    i32& h = history[tried[i]];
    if (tried[i] != best) h = h > malus ? h - malus : 0;
  }
}

// Pass the phase noted when the best move was handed out, since the picker moves on, and the
// position before that move is played, because IsGoodCapture reads both of its squares.
bool ShouldUpdateHistory(PickerPhase phase, const Position& position, Move move) {
  switch (phase) {
    case PickerPhase::Start:
    case PickerPhase::GoodCaptures:
      return false;
    case PickerPhase::Hash:
      return !IsGoodCapture(position, move);
    default:
      return true;
  }
}

}  // namespace zem
