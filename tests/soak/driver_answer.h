#pragma once

// What the search driver may answer for a position and its banned moves, worked out with the
// engine's own board code. Shared by the soak test (which reads the engine's reply lines) and
// the position fuzzer (which calls the driver directly).

#include <algorithm>
#include <string>
#include <vector>

#include "board/movegen.h"
#include "board/perft.h"
#include "board/position.h"
#include "search/scores.h"
#include "support/int_types.h"

namespace zem::soak {

enum class AnswerKind {
  NoBestMove,   // no history room left for a search, or the opponent's king is missing
  Resign,       // the side to move has no king, or no legal move that is not banned
  KingCapture,  // the side not to move is in check: its king is taken
  Playable,     // one of the legal moves that are not banned
};

struct ExpectedAnswer {
  AnswerKind kind = AnswerKind::Playable;
  Move kingCapture = NoMove;
  std::vector<Move> playable;

  bool Allows(Move move) const {
    switch (kind) {
      case AnswerKind::KingCapture:
        return move == kingCapture;
      case AnswerKind::Playable:
        return std::find(playable.begin(), playable.end(), move) != playable.end();
      default:
        return move == NoMove;
    }
  }
};

inline ExpectedAnswer ExpectedAnswerFor(Position& position, const std::vector<u32>& banned) {
  ExpectedAnswer expected;
  const Side side = position.side();
  // In the driver's order: no room for the deepest line, the missing own king, the missing
  // opponent king. A long game is played on like any other.
  if (position.historyCount + MaxSearchPly > u32{MaxHistory}) {
    expected.kind = AnswerKind::NoBestMove;
    return expected;
  }
  if (position.pieceSquare[kingPiece(side)] == 0) {
    expected.kind = AnswerKind::Resign;
    return expected;
  }
  if (position.pieceSquare[kingPiece(opponentOf(side))] == 0) {
    expected.kind = AnswerKind::NoBestMove;
    return expected;
  }
  expected.kingCapture = position.findKingCapture(opponentOf(side));
  if (expected.kingCapture != NoMove) {
    expected.kind = AnswerKind::KingCapture;
    return expected;
  }
  Move legal[MaxMoveEntries];
  const int count = generateLegalMoves(position, legal);
  for (int i = 0; i < count; ++i) {
    if (std::find(banned.begin(), banned.end(), u32{legal[i]}) == banned.end()) expected.playable.push_back(legal[i]);
  }
  if (expected.playable.empty()) expected.kind = AnswerKind::Resign;
  return expected;
}

}  // namespace zem::soak
