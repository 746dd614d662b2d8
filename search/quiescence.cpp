#include <algorithm>

#include "board/exchange.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "eval/evaluate.h"
#include "search/thread_search.h"
#include "search/node_prologue.h"
#include "search/pruning.h"
#include "search/static_score.h"

namespace zem {

namespace {

// Captures below this (defended pawns, advisors and bishops taken by a stronger piece on their
// own side of the river) are not worth resolving.
constexpr u16 QuiescenceCaptureScore = 20100;
constexpr u32 KingMaterialBit = 1u << 30;

// A lone king whose every palace step is blocked by its own pieces or left attacked. The step
// is tested with the king moved: standing on its square it would screen a cannon behind it.
bool BareKingIsStuck(Position& position) {
  const Side side = position.side();
  if (position.materialBits[side] != KingMaterialBit) return false;
  const int king = position.pieceSquare[kingPiece(side)];
  for (const u8* target = kingMoves[king]; *target != 0; ++target) {
    if ((position.board[*target] & ownPieceBit(side)) != 0) continue;
    if (!position.keepsKingSafe(static_cast<Move>(king | (*target << 8)))) continue;
    return false;
  }
  return true;
}

}  // namespace

i32 SearchQuiescence(ThreadSearch& thread, i32 alpha, i32 beta) {
  Position& position = thread.position;
  ++thread.quiescenceNodes;
  const i32 ply = static_cast<i32>(position.searchPly);
  // The line goes on through the captures and evasions, so that a mate found here is shown to
  // its end; a node settled at once ends it. The last ply has no row below it to copy.
  if (ply < MaxSearchPly) {
    thread.pvLine[ply][0] = NoMove;
    thread.pvLength[ply] = 0;
  }
  const bool keepsLine = ply + 1 < MaxSearchPly;
  const LevelParams& level = LevelParamsFor(thread.shared.settings.pruningLevel);
  const i32 settled = NodePrologue(position, alpha, beta, level.repetitions.rulesOfPlay);
  if (settled != NoScore) return settled;
  thread.selDepth = std::max(thread.selDepth, ply);
  if (ply >= MaxSearchPly) return StaticScore(thread, alpha, beta);

  MovePicker& picker = thread.pickers[ply];
  InitPicker(picker, thread.moveLists[ply], thread.historyTable, NoMove, thread.killers[ply]);
  MoveEntry* list = picker.list;
  const bool inCheck = position.inCheck();
  i32 best = -Infinity;
  if (inCheck) {
    picker.count = generateEvasions(position, list, position.lastCheckInfo());
    ScoreByHistory(list, 0, picker.count, thread.historyTable);
  } else {
    if (BareKingIsStuck(position)) return MatedScoreAt(ply);
    const i32 standPat = CorrectedStaticScore(thread, level.correction, alpha, beta);
    if (standPat >= beta) return standPat;
    best = standPat;
    if (standPat > alpha) alpha = standPat;
    picker.count = generateCaptures(position, list);
  }
  SortMoves(list, 0, picker.count);

  for (i32 i = 0; i < picker.count; ++i) {
    const Move move = list[i].move;
    if (!inCheck) {
      if (level.exchange.quiescence) {
        if (!staticExchangeAtLeast(position, move, 0)) continue;
      } else if (list[i].orderScore < QuiescenceCaptureScore) {
        break;
      }
    }
    if (move == NoMove) break;
    if (!position.makeMove(move)) continue;
    const i32 s = -SearchQuiescence(thread, -beta, -alpha);
    position.unmakeMove();
    if (s <= best) continue;
    if (s >= beta) return s;
    best = s;
    if (s > alpha) {
      alpha = s;
      if (keepsLine) ExtendPv(thread, ply, move);
    }
    if (s >= BestReachableAt(ply)) break;
  }
  return best == -Infinity ? MatedScoreAt(ply) : best;
}

}  // namespace zem
