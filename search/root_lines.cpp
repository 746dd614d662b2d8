// The root as UCI analysis wants it: restricted to the moves "searchmoves" names, and ranked into
// the K best lines of MultiPV, each found by a search of its own.
#include <algorithm>

#include "search/engine.h"
#include "search/uci_report.h"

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

void KeepLine(RootLine& line, const Engine& engine, i32 score) {
  const i32 length = std::min<i32>(engine.pvLength[0], PvRowLength);
  std::copy(engine.pvLine[0], engine.pvLine[0] + length, line.moves);
  if (length < PvRowLength) line.moves[length] = NoMove;
  line.length = static_cast<u16>(length);
  line.score = score;
}

// The best line becomes the driver's principal variation again: its move is the answer.
void RestoreBestLine(Engine& engine, const RootLine& line) {
  std::copy(line.moves, line.moves + line.length, engine.pvLine[0]);
  if (line.length < PvRowLength) engine.pvLine[0][line.length] = NoMove;
  engine.pvLength[0] = line.length;
  engine.uci.bestScore = line.score;
}

}  // namespace

i32 RestrictRootMoves(Engine& engine, i32 count) {
  const std::vector<u32>& wanted = engine.uci.searchMoves;
  if (!engine.uci.active || wanted.empty()) return count;
  MoveEntry* list = engine.pickers[0].list;
  i32 kept = 0;
  for (i32 i = 0; i < count; ++i) {
    if (Listed(wanted, list[i].move)) std::swap(list[kept++], list[i]);
  }
  if (kept > 0) return kept;
  // A list without one legal move restricts nothing: the controller gets an answer all the same.
  if (engine.channel != nullptr) {
    engine.channel->WriteLine(MxStringW(u"info string searchmoves: no legal move named, every move is searched"));
  }
  return count;
}

i32 SearchRootLines(Engine& engine, bool pvsFlag, i32 depth, i32 alpha, i32 beta,
                    i32 randomMargin, i32& count) {
  UciSearch& uci = engine.uci;
  MovePicker& root = engine.pickers[0];
  const i32 wanted = uci.active ? std::min(uci.multiPv, root.count) : 1;
  uci.currentLine = 1;
  if (wanted <= 1) {
    const i32 score = SearchRoot(engine, pvsFlag, depth, alpha, beta, randomMargin, count);
    // The end of an iteration: its line once more, with the figures it closed on.
    if (uci.active && !engine.stopRequested) {
      PrintUciRootLine(engine, depth, 1, uci.bestScore, alpha, beta, engine.pvLine[0]);
    }
    return score;
  }

  const i32 fullCount = root.count;
  i32 ranked = 0;
  for (; ranked < wanted; ++ranked) {
    uci.currentLine = ranked + 1;
    i32 lineCount = 0;
    // Analysis wants the true order of the lines: no random margin.
    SearchRoot(engine, true, depth, -Infinity, Infinity, 0, lineCount);
    if (engine.stopRequested) break;
    if (ranked == 0) count = lineCount;
    KeepLine(uci.lines[ranked], engine, uci.bestScore);
    ExcludeRootMove(root, uci.lines[ranked].moves[0]);
  }
  root.count = fullCount;
  uci.currentLine = 1;
  if (ranked == 0) return NoScore;

  RootLine* lines = uci.lines;
  // A later line's own search may score a little above an earlier one: rank them by score.
  if (ranked == wanted) {
    std::stable_sort(lines, lines + ranked,
                     [](const RootLine& a, const RootLine& b) { return a.score > b.score; });
    for (i32 k = 0; k < ranked; ++k) {
      PrintUciRootLine(engine, depth, k + 1, lines[k].score, -Infinity, Infinity, lines[k].moves);
    }
  }
  // The next iteration tries the lines in their rank order first.
  for (i32 k = ranked - 1; k >= 0; --k) RescoreRootList(root, lines[k].moves[0]);
  RestoreBestLine(engine, lines[0]);
  engine.hashTable.StoreHash(engine.position, BoundExact, lines[0].score, depth, lines[0].moves[0]);
  return engine.stopRequested ? NoScore : lines[0].score;
}

}  // namespace zem
