#pragma once

// The statistics a thread's search learns from its cutoffs at the levels that keep them: a signed
// history of each quiet move by side, the capture history by moving piece, target square and
// captured piece, and the continuation histories of a move by the piece and target square of the
// moves one and two plies before it. Each entry moves towards +-HistoryLimit by a bonus that
// shrinks as it nears the bound (h += b - h |b| / limit), so that old lessons fade and no entry
// ever leaves the range.

#include <array>

#include "board/position.h"
#include "board/types.h"
#include "search/correction_history.h"
#include "search/move_picker.h"
#include "support/int_types.h"

namespace zem {

constexpr i32 HistoryLimit = 16384;
constexpr i32 PlayingSquares = 90;
constexpr i32 PieceTypeCount = 7;

// A playing square's index 0..89 (rank by rank from black's back rank); 0 off the board.
constexpr std::array<u8, BoardSquares> PlayingSquareIndex = [] {
  std::array<u8, BoardSquares> t{};
  for (i32 r = FirstRank; r <= LastRank; ++r) {
    for (i32 f = FirstFile; f <= LastFile; ++f)
      t[squareAt(r, f)] = static_cast<u8>((r - FirstRank) * 9 + f - FirstFile);
  }
  return t;
}();

// One continuation row: what a move of each piece kind to each square earned after one given
// (piece, target square).
constexpr i32 ContinuationRowSize = PieceKindCount * PlayingSquares;

struct SearchHistories {
  i16 quiet[2][HistorySize];
  i16 capture[PieceKindCount][PlayingSquares][PieceTypeCount];
  i16 continuation[PieceKindCount][PlayingSquares][ContinuationRowSize];
  CorrectionHistory correction;
};

// The bounded update of one entry.
constexpr void AddHistoryBonus(i16& entry, i32 bonus) {
  const i32 b = bonus < -HistoryLimit ? -HistoryLimit : bonus > HistoryLimit ? HistoryLimit : bonus;
  const i32 size = b < 0 ? -b : b;
  entry = static_cast<i16>(entry + b - entry * size / HistoryLimit);
}

// What a cutoff at this depth earns (and each move tried before it loses).
constexpr i32 HistoryBonus(i32 depth) {
  const i32 b = 160 * depth - 80;
  return b < 0 ? 0 : b > 1600 ? 1600 : b;
}

// The index of a move within a continuation row: the kind of the piece on its from square.
inline i32 ContinuationIndex(const Position& position, Move move) {
  return pieceKindOf[position.board[fromSquare(move)]] * PlayingSquares + PlayingSquareIndex[toSquare(move)];
}

// What a node reads from the histories: its side's quiet row and the continuation rows of the
// moves one and two plies before (null after a null move or before the game's first move).
struct HistoryContext {
  SearchHistories* tables = nullptr;
  i16* continuation[2] = {nullptr, nullptr};
  Side side = Black;
};

inline i16* ContinuationRowOf(SearchHistories& tables, const HistoryEntry& entry) {
  if (entry.move == NoMove || entry.moved == 0) return nullptr;
  return tables.continuation[pieceKindOf[entry.moved]][PlayingSquareIndex[toSquare(entry.move)]];
}

inline HistoryContext MakeHistoryContext(SearchHistories& tables, const Position& position) {
  HistoryContext context;
  context.tables = &tables;
  context.side = position.side();
  const u32 count = position.historyCount;
  if (count >= 2) context.continuation[0] = ContinuationRowOf(tables, position.history[count - 1]);
  if (count >= 3) context.continuation[1] = ContinuationRowOf(tables, position.history[count - 2]);
  return context;
}

// The continuation histories' verdict on a quiet move (before it is made).
inline i32 ContinuationScore(const HistoryContext& context, const Position& position, Move move) {
  const i32 index = ContinuationIndex(position, move);
  i32 score = 0;
  for (const i16* row : context.continuation) {
    if (row != nullptr) score += row[index];
  }
  return score;
}

// The whole verdict on a quiet move: its own history and the continuation histories.
inline i32 QuietScore(const HistoryContext& context, const Position& position, Move move) {
  return context.tables->quiet[context.side][move] + ContinuationScore(context, position, move);
}

inline i16& CaptureEntry(SearchHistories& tables, const Position& position, Move move) {
  const Piece mover = position.board[fromSquare(move)];
  return tables
      .capture[pieceKindOf[mover]][PlayingSquareIndex[toSquare(move)]][pieceTypeOf[position.board[toSquare(move)]]];
}

// A quiet move's bonus (or malus, when negative) in its own and the continuation histories.
inline void UpdateQuietHistories(const HistoryContext& context, const Position& position, Move move, i32 bonus) {
  AddHistoryBonus(context.tables->quiet[context.side][move], bonus);
  const i32 index = ContinuationIndex(position, move);
  for (i16* row : context.continuation) {
    if (row != nullptr) AddHistoryBonus(row[index], bonus);
  }
}

// The histories learn from a node's best move: it earns the bonus of the depth, and each move of
// its kind tried before it (quiet moves for a quiet one; captures always) loses as much.
inline void UpdateHistoriesAtBest(const HistoryContext& context, const Position& position, Move best, i32 depth,
                                  const Move* quiets, i32 quietCount, const Move* captures, i32 captureCount,
                                  bool withContinuation, bool withCapture) {
  const i32 bonus = HistoryBonus(depth);
  if (position.board[toSquare(best)] == 0) {
    if (withContinuation) {
      UpdateQuietHistories(context, position, best, bonus);
      for (i32 i = 0; i < quietCount; ++i) {
        if (quiets[i] != best) UpdateQuietHistories(context, position, quiets[i], -bonus);
      }
    }
  } else if (withCapture) {
    AddHistoryBonus(CaptureEntry(*context.tables, position, best), bonus);
  }
  if (!withCapture) return;
  for (i32 i = 0; i < captureCount; ++i) {
    if (captures[i] != best) AddHistoryBonus(CaptureEntry(*context.tables, position, captures[i]), -bonus);
  }
}

}  // namespace zem
