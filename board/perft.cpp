#include "board/perft.h"

#include <algorithm>

namespace zem {

namespace {

int legalFromList(Position& pos, const MoveEntry* list, int count, Move* out) {
  int n = 0;
  for (int i = 0; i < count; ++i) {
    if (!pos.makeMove(list[i].move)) continue;
    pos.unmakeMove();
    out[n++] = list[i].move;
  }
  return n;
}

bool sameMoveSets(Move* a, int na, Move* b, int nb) {
  if (na != nb) return false;
  std::sort(a, a + na);
  std::sort(b, b + nb);
  return std::equal(a, a + na, b);
}

bool walkCheckingEvasions(Position& pos, int depth, EvasionCheckedPerft& result) {
  if (depth == 0 && !pos.inCheck()) {
    ++result.nodes;
    return true;
  }
  MoveEntry list[MaxMoveEntries];
  int count = generateCaptures(pos, list);
  count += generateQuietMoves(pos, list + count);
  if (pos.inCheck()) {
    MoveEntry evasions[MaxMoveEntries];
    const int evasionCount = generateEvasions(pos, evasions, pos.lastCheckInfo());
    Move legal[MaxMoveEntries];
    Move legalEvasions[MaxMoveEntries];
    const int nl = legalFromList(pos, list, count, legal);
    const int ne = legalFromList(pos, evasions, evasionCount, legalEvasions);
    if (!sameMoveSets(legal, nl, legalEvasions, ne)) {
      result.evasionsAgree = false;
      result.mismatchFen = fenOf(pos);
      return false;
    }
  }
  if (depth == 0) {
    ++result.nodes;
    return true;
  }
  for (int i = 0; i < count; ++i) {
    if (!pos.makeMove(list[i].move)) continue;
    const bool ok = walkCheckingEvasions(pos, depth - 1, result);
    pos.unmakeMove();
    if (!ok) return false;
  }
  return true;
}

}  // namespace

int generateLegalMoves(Position& pos, Move* out) {
  MoveEntry list[MaxMoveEntries];
  int count = generateCaptures(pos, list);
  count += generateQuietMoves(pos, list + count);
  return legalFromList(pos, list, count, out);
}

u64 perft(Position& pos, int depth) {
  if (depth <= 0) return 1;
  MoveEntry list[MaxMoveEntries];
  int count = generateCaptures(pos, list);
  count += generateQuietMoves(pos, list + count);
  u64 nodes = 0;
  if (depth == 1) {
    // The frontier is counted without making the moves.
    for (int i = 0; i < count; ++i) nodes += pos.keepsKingSafe(list[i].move);
    return nodes;
  }
  for (int i = 0; i < count; ++i) {
    if (!pos.makeMove(list[i].move)) continue;
    nodes += perft(pos, depth - 1);
    pos.unmakeMove();
  }
  return nodes;
}

EvasionCheckedPerft perftCheckingEvasions(Position& pos, int depth) {
  EvasionCheckedPerft result;
  walkCheckingEvasions(pos, depth < 0 ? 0 : depth, result);
  return result;
}

}  // namespace zem
