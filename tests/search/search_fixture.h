#pragma once

// Helpers for the search tests: an engine with a small table, and a fixed-depth iterative
// deepening loop over the root search (the protocol's driver is not needed for these).

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "board/isaac.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "eval/evaluate.h"
#include "search/main_search.h"
#include "tests/search/mate_positions.h"

namespace zem::testing {

// The classical full-width search unless a pruning level is given.
inline std::unique_ptr<MainSearch> MakeEngine(i32 log2Bytes = 20, i32 pruningLevel = PruningNone) {
  buildTables();
  processRandomPair().seedZero();
  auto engine = std::make_unique<MainSearch>();
  engine->shared.hashTable.ResizeHashTable(log2Bytes);
  engine->shared.settings.pruningLevel = pruningLevel;
  return engine;
}

// The per-search preparation of the driver: counters, tables and flags cleared, the
// evaluation prepared for the root.
inline void PrepareSearch(MainSearch& engine) { ResetSearchState(engine); }

inline void LoadPosition(MainSearch& engine, std::string_view fen) {
  engine.thread.position.loadFen(fen);
  PrepareSearch(engine);
}

struct SearchOutcome {
  Move best = NoMove;
  i32 score = 0;
  i32 depth = 0;  // the last iteration completed
  i32 rootMoves = 0;
};

// Iterative deepening to a fixed depth, ending early on a mate, a stop or a single move that
// avoids immediate mate.
inline SearchOutcome SearchToDepth(MainSearch& engine, i32 depthLimit) {
  PrepareSearch(engine);
  Position& position = engine.thread.position;
  ProbeResult probe;
  engine.shared.hashTable.ProbeHash(position, Infinity, -Infinity, 0, true, probe);
  const Move hashMove = probe.move != NoMove && position.isValidMove(probe.move) ? probe.move : NoMove;
  SearchOutcome outcome;
  outcome.rootMoves = BuildRootMoveList(engine.thread, hashMove);
  if (outcome.rootMoves == 0) return outcome;
  engine.thread.pvLine[0][0] = hashMove != NoMove ? hashMove : engine.thread.pickers[0].list[0].move;
  for (i32 d = 1; d <= depthLimit; ++d) {
    engine.thread.iterationDepth = d;
    engine.thread.plyLimit = PlyLimitFor(d);
    i32 count = 0;
    const i32 score = SearchRoot(engine.thread, true, d, -Infinity, Infinity, 0, count);
    if (engine.thread.stopRequested) break;
    outcome.score = score;
    outcome.depth = d;
    if (score >= BestReachableAt(0) || count == 1) break;
  }
  outcome.best = engine.thread.pvLine[0][0];
  return outcome;
}

// Every field a search must leave as it found it.
inline bool SamePosition(const Position& a, const Position& b) {
  if (a.sideToMove != b.sideToMove || a.key != b.key || a.lock[0] != b.lock[0] || a.lock[1] != b.lock[1] ||
      a.historyCount != b.historyCount || a.searchPly != b.searchPly) {
    return false;
  }
  if (std::memcmp(a.board, b.board, sizeof(a.board)) != 0 ||
      std::memcmp(a.pieceSquare, b.pieceSquare, sizeof(a.pieceSquare)) != 0 ||
      std::memcmp(a.materialBits, b.materialBits, sizeof(a.materialBits)) != 0 ||
      std::memcmp(a.rankBits, b.rankBits, sizeof(a.rankBits)) != 0 ||
      std::memcmp(a.fileBits, b.fileBits, sizeof(a.fileBits)) != 0 ||
      std::memcmp(a.sideScore, b.sideScore, sizeof(a.sideScore)) != 0 ||
      std::memcmp(a.repetitionPly, b.repetitionPly, sizeof(a.repetitionPly)) != 0) {
    return false;
  }
  for (u32 i = 0; i < a.historyCount; ++i) {
    const HistoryEntry& x = a.history[i];
    const HistoryEntry& y = b.history[i];
    if (x.savedKey != y.savedKey || x.move != y.move || x.status != y.status || x.captured != y.captured) return false;
  }
  return true;
}

inline Move M(std::string_view text) { return textToMove(text); }

// A red move and a black reply from the position.
using TwoPlyLine = std::pair<Move, Move>;

// count quiet two-ply lines from the position whose end positions share the low key bits of
// the table, and so one bucket: the cases of what a full bucket keeps. Fewer when no bucket
// gets that many.
inline std::vector<TwoPlyLine> LinesSharingABucket(Position& p, const HashTable& table, std::size_t count) {
  MoveEntry red[MaxMoveEntries];
  MoveEntry black[MaxMoveEntries];
  std::map<u32, std::vector<TwoPlyLine>> byBase;
  const i32 nr = generateQuietMoves(p, red);
  for (i32 i = 0; i < nr; ++i) {
    if (!p.makeMove(red[i].move)) continue;
    const i32 nb = generateQuietMoves(p, black);
    for (i32 j = 0; j < nb; ++j) {
      if (!p.makeMove(black[j].move)) continue;
      byBase[static_cast<u32>(p.key) & table.mask].push_back({red[i].move, black[j].move});
      p.unmakeMove();
    }
    p.unmakeMove();
  }
  std::vector<TwoPlyLine> group;
  for (const auto& [base, lines] : byBase) {
    if (lines.size() >= count) group.assign(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(count));
  }
  return group;
}

// Each case searched from an empty table finds its mate with its exact score.
inline void ExpectMates(MainSearch& engine, std::span<const MateCase> cases) {
  for (const MateCase& c : cases) {
    LoadPosition(engine, c.fen);
    engine.shared.hashTable.ClearHashTable();
    const SearchOutcome outcome = SearchToDepth(engine, c.depth);
    EXPECT_EQ(outcome.score, c.score) << c.fen << " depth " << c.depth;
    if (*c.move != '\0') {
      EXPECT_EQ(moveToText(outcome.best), c.move) << c.fen;
    }
  }
}

}  // namespace zem::testing
