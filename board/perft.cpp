/*
 * Walks the legal move tree by generating captures and then quiet moves into one list and
 * descending through those makeMove accepts. One walk only counts leaves; the other also compares
 * the evasion generator with the full list at nodes in check. Each accepted make is taken back
 * before the walk returns, so the caller's position is restored.
 */
#include "board/perft.h"

#include <algorithm>

namespace zem {

namespace {

i32 legalFromList(Position& pos, const MoveEntry* list, i32 count, Move* out) {
  i32 n = 0;
  for (i32 i = 0; i < count; ++i) {
    if (!pos.makeMove(list[i].move)) continue;
    pos.unmakeMove();
    out[n++] = list[i].move;
  }
  return n;
}

// Sorts both arrays in place, since the generators emit moves in different orders. A move repeated
// in only one list counts as a difference.
bool sameMoveSets(Move* a, i32 na, Move* b, i32 nb) {
  if (na != nb) return false;
  std::sort(a, a + na);
  std::sort(b, b + nb);
  return std::equal(a, a + na, b);
}

bool walkCheckingEvasions(Position& pos, i32 depth, EvasionCheckedPerft& result) {
  // A leaf in check goes on, so that its evasions are compared before it is counted.
  if (depth == 0 && !pos.inCheck()) {
    ++result.nodes;
    return true;
  }
  MoveEntry list[MaxMoveEntries];
  i32 count = generateCaptures(pos, list);
  count += generateQuietMoves(pos, list + count);
  if (pos.inCheck()) {
    MoveEntry evasions[MaxMoveEntries];
    const i32 evasionCount = generateEvasions(pos, evasions, pos.lastCheckInfo());
    Move legal[MaxMoveEntries];
    Move legalEvasions[MaxMoveEntries];
    const i32 nl = legalFromList(pos, list, count, legal);
    const i32 ne = legalFromList(pos, evasions, evasionCount, legalEvasions);
    if (!sameMoveSets(legal, nl, legalEvasions, ne)) {
      result.evasionsAgree = false;
      result.mismatchFen = fenOf(pos);
      // False unwinds the whole walk through the unmakes above, leaving nodes a partial count.
      return false;
    }
  }
  if (depth == 0) {
    ++result.nodes;
    return true;
  }
  for (i32 i = 0; i < count; ++i) {
    if (!pos.makeMove(list[i].move)) continue;
    const bool ok = walkCheckingEvasions(pos, depth - 1, result);
    pos.unmakeMove();
    if (!ok) return false;
  }
  return true;
}

}  // namespace

i32 generateLegalMoves(Position& pos, Move* out) {
  MoveEntry list[MaxMoveEntries];
  i32 count = generateCaptures(pos, list);
  count += generateQuietMoves(pos, list + count);
  return legalFromList(pos, list, count, out);
}

u64 perft(Position& pos, i32 depth) {
  if (depth <= 0) return 1;
  MoveEntry list[MaxMoveEntries];
  i32 count = generateCaptures(pos, list);
  count += generateQuietMoves(pos, list + count);
  u64 nodes = 0;
  if (depth == 1) {
    // The frontier is counted without making the moves.
    for (i32 i = 0; i < count; ++i) nodes += pos.keepsKingSafe(list[i].move);
    return nodes;
  }
  for (i32 i = 0; i < count; ++i) {
    if (!pos.makeMove(list[i].move)) continue;
    nodes += perft(pos, depth - 1);
    pos.unmakeMove();
  }
  return nodes;
}

EvasionCheckedPerft perftCheckingEvasions(Position& pos, i32 depth) {
  EvasionCheckedPerft result;
  // A negative depth would never meet the depth == 0 tests that end the recursion.
  walkCheckingEvasions(pos, depth < 0 ? 0 : depth, result);
  return result;
}

}  // namespace zem
