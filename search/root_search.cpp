#include <algorithm>

#include "board/movegen.h"
#include "search/engine.h"
#include "search/uci_report.h"

namespace zem {

namespace {

constexpr u16 RootHashScore = 65535;
constexpr u16 RootFirstScore = 128;
// A root move scoring at or below this loses by mate at once.
constexpr i32 ImmediateMateLoss = -27998;
constexpr i32 MaxPvMoves = 200;
constexpr i32 StableDepth = 9;

void RemoveRootEntry(MoveEntry* list, i32& count, i32 i) { list[i] = list[--count]; }

bool IsMateScore(i32 score) {
  return (score > MateZone && score < MateValue) || (score < -MateZone && score > -MateValue);
}

void PrintRootInfo(Engine& engine, i32 depth, i32 score, i32 alpha, i32 beta) {
  if (engine.channel == nullptr) return;
  if (engine.uci.active) {
    // The lines after the first of a MultiPV iteration are shown once they are ranked.
    if (engine.uci.currentLine == 1) PrintUciRootLine(engine, depth, 1, score, alpha, beta, engine.pvLine[0]);
    return;
  }
  MxStringW line = MxStringW::FromAscii("info depth ");
  line.AppendInt(depth);
  line.AppendAscii(" score ");
  line.AppendInt(score);
  line.AppendAscii(" pv ");
  line.Append(FormatPv(engine, engine.pvLine[0], depth, IsMateScore(score)));
  engine.channel->WriteLine(line);
}

}  // namespace

void RescoreRootList(MovePicker& root, Move best) {
  for (i32 i = 0; i < root.count; ++i) {
    MoveEntry& entry = root.list[i];
    if (entry.move == best) {
      entry.orderScore = RootHashScore;
    } else if (entry.orderScore > 0) {
      --entry.orderScore;
    }
  }
}

i32 PlyLimitFor(i32 depth) {
  const i32 limit = depth < 5 ? 32 : depth < 9 ? 64 : depth * depth;
  return std::min(limit, MaxDepth);
}

bool IsBanned(const Engine& engine, Move move) {
  return std::find(engine.bannedMoves.begin(), engine.bannedMoves.end(), u32{move}) !=
         engine.bannedMoves.end();
}

i32 BuildRootMoveList(Engine& engine, Move hashMove) {
  Position& position = engine.position;
  MovePicker& root = engine.pickers[0];
  InitPicker(root, engine.moveLists[0], engine.historyTable, hashMove, engine.killers[0]);
  MoveEntry* list = root.list;
  i32 count = generateCaptures(position, list);
  count += generateQuietMoves(position, list + count);
  u16 counter = RootFirstScore;
  for (i32 i = 0; i < count;) {
    const Move move = list[i].move;
    if (!position.makeMove(move)) {
      RemoveRootEntry(list, count, i);
      continue;
    }
    position.unmakeMove();
    if (IsBanned(engine, move)) {
      RemoveRootEntry(list, count, i);
      continue;
    }
    list[i].orderScore = move == hashMove ? RootHashScore : counter;
    --counter;
    ++i;
  }
  count = RestrictRootMoves(engine, count);
  root.count = count;
  return count;
}

i32 SearchRoot(Engine& engine, bool pvsFlag, i32 depth, i32 alpha, i32 beta, i32 randomMargin,
               i32& count) {
  Position& position = engine.position;
  MovePicker& root = engine.pickers[0];
  count = 0;
  i32 best = -Infinity;
  SortMoves(root.list, 0, root.count);
  for (i32 i = 0; i < root.count; ++i) {
    const Move move = root.list[i].move;
    if (move == NoMove) break;
    if (!position.makeMove(move)) continue;
    const i32 childDepth = position.inCheck() ? depth : depth - 1;
    i32 s;
    if (best == -Infinity || !pvsFlag) {
      s = -SearchPV(engine, childDepth, -beta, -alpha);
    } else {
      s = -SearchZeroWindow(engine, childDepth, -best, true);
      if (s > best && !engine.stopRequested) s = -SearchPV(engine, childDepth, -Infinity, -best);
    }
    position.unmakeMove();
    if (engine.stopRequested) return NoScore;
    if (s > ImmediateMateLoss) ++count;
    if (s <= best) continue;

    if (depth >= StableDepth) engine.stableIterations = best == -Infinity ? engine.stableIterations + 1 : 0;
    best = s;
    engine.uci.bestScore = s;
    engine.hashTable.StoreHash(position, BoundExact, s, depth, move);
    ExtendPv(engine, 0, move);
    RescoreRootList(root, move);
    PrintRootInfo(engine, depth, s, alpha, beta);
    if (s >= BestReachableAt(0)) return best;
    // Later moves must beat this one by the margin to replace it.
    best = s + randomMargin;
    if (best == DrawScoreAt(0)) --best;
  }
  return best;
}

MxStringW FormatPv(Engine& engine, const Move* line, i32 depth, bool mate) {
  Position& position = engine.position;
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

}  // namespace zem
