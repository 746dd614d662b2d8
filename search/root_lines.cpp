// The root as analysis wants it: restricted to the moves the limits name, and ranked into the K
// best lines of MultiPV, each found by a search of its own.
#include <algorithm>

#include "search/main_search.h"

namespace zem {

namespace {

bool Listed(const std::vector<u32>& moves, Move move) {
  return std::find(moves.begin(), moves.end(), u32{move}) != moves.end();
}

// Moves the entry to the end of the searched part of the list and shortens that part, so that
// the next search of the root passes it by.
void ExcludeRootMove(MovePicker& root, Move move) {
  for (i32 i = 0; i < root.count; ++i) {
    if (root.list[i].move != move) continue;
    std::swap(root.list[i], root.list[root.count - 1]);
    --root.count;
    return;
  }
}

void KeepLine(RootLine& line, const ThreadSearch& thread, i32 score) {
  const i32 length = std::min<i32>(thread.pvLength[0], PvRowLength);
  std::copy(thread.pvLine[0], thread.pvLine[0] + length, line.moves);
  if (length < PvRowLength) line.moves[length] = NoMove;
  line.length = static_cast<u16>(length);
  line.score = score;
}

// The best line becomes the driver's principal variation again: its move is the answer.
void RestoreBestLine(ThreadSearch& thread, const RootLine& line) {
  std::copy(line.moves, line.moves + line.length, thread.pvLine[0]);
  if (line.length < PvRowLength) thread.pvLine[0][line.length] = NoMove;
  thread.pvLength[0] = line.length;
  thread.bestScore = line.score;
}

void ReportFinished(MainSearch& search, const RootLineReport& line) {
  if (search.events != nullptr) search.events->RootLineFinished(search, line);
}

}  // namespace

void MainSearch::RootMoveImproved(ThreadSearch& own, i32 depth, i32 score, i32 alpha, i32 beta) {
  // The lines after the first of a MultiPV iteration are shown once they are ranked.
  if (events == nullptr || currentLine != 1) return;
  events->RootLineImproved(*this, {depth, 1, score, alpha, beta, own.pvLine[0]});
}

i32 RestrictRootMoves(MainSearch& search, i32 count) {
  const std::vector<u32>& wanted = search.shared.limits.searchMoves;
  if (wanted.empty()) return count;
  MovePicker& root = search.thread.pickers[0];
  MoveEntry* list = root.list;
  i32 kept = 0;
  for (i32 i = 0; i < count; ++i) {
    if (Listed(wanted, list[i].move)) std::swap(list[kept++], list[i]);
  }
  if (kept > 0) {
    root.count = kept;
    return kept;
  }
  // A list without one legal move restricts nothing: the controller gets an answer all the same.
  if (search.events != nullptr) search.events->SearchMovesIgnored();
  return count;
}

bool SkipsBook(const MainSearch& search) {
  const SearchLimits& limits = search.shared.limits;
  return search.shared.settings.multiPv > 1 || !limits.searchMoves.empty() || limits.mateMoves > 0;
}

bool MateLimitReached(const MainSearch& search) {
  const i32 mateMoves = search.shared.limits.mateMoves;
  const i32 best = search.thread.bestScore;
  if (mateMoves <= 0) return false;
  // A real mate only: a repetition verdict is no answer to a mate search.
  if (best <= MateZone || best >= MateValue) return false;
  return MateMovesOf(best) <= mateMoves;
}

i32 SearchRootLines(MainSearch& search, bool pvsFlag, i32 depth, i32 alpha, i32 beta, i32 randomMargin, i32& count) {
  ThreadSearch& thread = search.thread;
  MovePicker& root = thread.pickers[0];
  const i32 wanted = std::min(search.shared.settings.multiPv, root.count);
  search.currentLine = 1;
  if (wanted <= 1) {
    const i32 score = SearchRoot(thread, pvsFlag, depth, alpha, beta, randomMargin, count);
    // The end of an iteration: its line once more, with the figures it closed on.
    if (!thread.stopRequested) ReportFinished(search, {depth, 1, thread.bestScore, alpha, beta, thread.pvLine[0]});
    return score;
  }

  const i32 fullCount = root.count;
  RootLine* lines = search.lines;
  i32 ranked = 0;
  for (; ranked < wanted; ++ranked) {
    search.currentLine = ranked + 1;
    i32 lineCount = 0;
    // Analysis wants the true order of the lines: no random margin.
    SearchRoot(thread, true, depth, -Infinity, Infinity, 0, lineCount);
    if (thread.stopRequested) break;
    if (ranked == 0) count = lineCount;
    KeepLine(lines[ranked], thread, thread.bestScore);
    ExcludeRootMove(root, lines[ranked].moves[0]);
  }
  root.count = fullCount;
  search.currentLine = 1;
  if (ranked == 0) return NoScore;

  // A later line's own search may score a little above an earlier one: rank them by score.
  if (ranked == wanted) {
    std::stable_sort(lines, lines + ranked, [](const RootLine& a, const RootLine& b) { return a.score > b.score; });
    for (i32 k = 0; k < ranked; ++k) {
      ReportFinished(search, {depth, k + 1, lines[k].score, -Infinity, Infinity, lines[k].moves});
    }
  }
  // The next iteration tries the lines in their rank order first.
  for (i32 k = ranked - 1; k >= 0; --k) RescoreRootList(root, lines[k].moves[0]);
  RestoreBestLine(thread, lines[0]);
  search.shared.hashTable.StoreHash(thread.position, BoundExact, lines[0].score, depth, lines[0].moves[0]);
  return thread.stopRequested ? NoScore : lines[0].score;
}

}  // namespace zem
