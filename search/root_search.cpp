#include <algorithm>

#include "board/movegen.h"
#include "search/thread_search.h"
#include "search/thread_vote.h"

namespace zem {

namespace {

constexpr u16 RootHashScore = 65535;
constexpr u16 RootFirstScore = 128;
// A root move scoring at or below this loses by mate at once.
constexpr i32 ImmediateMateLoss = -27998;
constexpr i32 MaxPvMoves = 200;

void RemoveRootEntry(MoveEntry* list, i32& count, i32 i) { list[i] = list[--count]; }

}  // namespace

void RescoreRootList(MovePicker& root, Move best) {
  for (i32 i = 0; i < root.count; ++i) {
    MoveEntry& entry = root.list[i];
    if (entry.move == best) {
      entry.orderScore = RootHashScore;
    } else if (entry.orderScore > 0) {
      // Stops at zero, because an unsigned score would wrap to 65535 and tie with the best move.
      // If A and then B improve, B ends with 65535 and A with 65534, so A comes second next time.
      --entry.orderScore;
    }
  }
}

// Depth 8 gives 64, depth 9 gives 81, and depth 13 gives 169, which is cut to 164.
i32 PlyLimitFor(i32 depth) {
  const i32 limit = depth < 5 ? 32 : depth < 9 ? 64 : depth * depth;
  return std::min(limit, MaxDepth);
}

bool IsBanned(const SharedSearch& shared, Move move) {
  return std::find(shared.bannedMoves.begin(), shared.bannedMoves.end(), u32{move}) != shared.bannedMoves.end();
}

i32 BuildRootMoveList(ThreadSearch& thread, Move hashMove) {
  Position& position = thread.position;
  MovePicker& root = thread.pickers[0];
  InitPicker(root, thread.moveLists[0], thread.historyTable, hashMove, thread.killers[0]);
  MoveEntry* list = root.list;
  i32 count = generateCaptures(position, list);
  count += generateQuietMoves(position, list + count);
  u16 counter = RootFirstScore;
  for (i32 i = 0; i < count;) {
    const Move move = list[i].move;
    if (!position.makeMove(move)) {
      // The last entry now fills slot i, so i does not advance and that entry is tested next.
      RemoveRootEntry(list, count, i);
      continue;
    }
    position.unmakeMove();
    if (IsBanned(thread.shared, move)) {
      RemoveRootEntry(list, count, i);
      continue;
    }
    list[i].orderScore = move == hashMove ? RootHashScore : counter;
    --counter;
    ++i;
  }
  root.count = count;
  return count;
}

i32 SearchRoot(ThreadSearch& thread, bool pvsFlag, i32 depth, i32 alpha, i32 beta, i32 randomMargin, i32& count) {
  Position& position = thread.position;
  MovePicker& root = thread.pickers[0];
  count = 0;
  // best is what a later move must beat (the best score lifted by the random margin); found is
  // the best score itself, what the iteration found.
  i32 best = -Infinity;
  i32 found = -Infinity;
  SortMoves(root.list, 0, root.count);
  for (i32 i = 0; i < root.count; ++i) {
    const Move move = root.list[i].move;
    if (move == NoMove) break;
    if (!position.makeMove(move)) continue;
    const i32 childDepth = position.inCheck() ? depth : depth - 1;
    i32 s;
    if (best == -Infinity || !pvsFlag) {
      s = -SearchPV(thread, childDepth, -beta, -alpha);
    } else {
      // A later move only matters once it beats the best so far and the window's floor.
      const i32 floor = std::max(best, alpha);
      s = -SearchZeroWindow(thread, childDepth, -floor, true);
      // At or above beta - 1 the zero window already tells a fail high (the random margin can
      // lift the best so far that far within an aspiration window).
      if (s > floor && floor + 1 < beta && !thread.stopRequested) s = -SearchPV(thread, childDepth, -beta, -floor);
    }
    position.unmakeMove();
    if (thread.stopRequested) return NoScore;
    if (s > ImmediateMateLoss) ++count;
    if (s <= best) continue;
    // Below an aspiration window's floor a score is only an upper bound: a later move's higher
    // bound says nothing about which move is better, so the first move (the last iteration's
    // best) stays the best until a move beats the floor.
    if (best != -Infinity && s <= alpha) continue;

    best = s;
    found = s;
    thread.bestScore = s;
    RecordRootResult(thread, move, s, depth);
    // Within an aspiration window the score may be a bound only.
    const i32 bound = s >= beta ? BoundLower : s <= alpha ? BoundUpper : BoundExact;
    thread.shared.hashTable.StoreHash(position, bound, s, depth, move);
    ExtendPv(thread, 0, move);
    RescoreRootList(root, move);
    thread.role.RootMoveImproved(thread, depth, s, alpha, beta);
    if (s >= BestReachableAt(0) || s >= beta) return best;
    // Later moves must beat this one by the margin to replace it.
    best = s + randomMargin;
    if (best == DrawScoreAt(0)) --best;
  }
  return found;
}

MxStringW FormatPv(Position& position, const Move* line, i32 depth, bool mate) {
  MxStringW text;
  const i32 shown = std::min(mate ? MaxPvMoves : std::max(depth, 1), MaxPvMoves);
  i32 made = 0;
  while (made < shown) {
    const Move move = line[made];
    if (move == NoMove || !position.isValidMove(move) || !position.makeMove(move)) break;
    if (made > 0) text.Append(u' ');
    text.AppendAscii(moveToText(move).c_str());
    ++made;
    // The search ends a line at a repeated position, so nothing after one belongs to it.
    if (position.repetitionStatus(1) != 0) break;
  }
  for (; made > 0; --made) position.unmakeMove();
  return text;
}

Move PlayableReply(ThreadSearch& thread, Move best) {
  if (thread.pvLength[0] < 2 || thread.pvLine[0][0] != best) return NoMove;
  Position& position = thread.position;
  if (!position.makeMove(best)) return NoMove;
  const Move reply = thread.pvLine[0][1];
  // The reply is only tested here; it must be taken back before best is.
  const bool playable = position.isValidMove(reply) && position.makeMove(reply);
  if (playable) position.unmakeMove();
  position.unmakeMove();
  return playable ? reply : NoMove;
}

}  // namespace zem
