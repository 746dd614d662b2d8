#include "board/exchange.h"

#include "board/line_attacks.h"
#include "board/on_board.h"

namespace zem {

namespace {

constexpr i32 ExchangeBound = 1 << 20;
// Two of every capturing piece but the pawns, five pawns, the king.
constexpr i32 MaxCapturers = 16;

i32 valueOf(Piece piece) { return MaterialValueOfType[pieceTypeOf[piece]]; }

// Cheapest first, the king last: it can only take where nothing can take it back.
i32 orderOf(Piece piece) { return pieceTypeOf[piece] == KingType ? ExchangeBound : valueOf(piece); }

// The squares of side s's pieces that can capture on `to`, cheapest first.
i32 capturersOf(const Position& pos, Side s, Square to, Square* out) {
  i32 count = 0;
  anyMoverOnto(pos, s, to, true, true, [&](Square from) {
    if (count < MaxCapturers) out[count++] = from;
    return false;
  });
  for (i32 i = 1; i < count; ++i) {
    const Square square = out[i];
    const i32 order = orderOf(pos.board[square]);
    i32 j = i;
    for (; j > 0 && orderOf(pos.board[out[j - 1]]) > order; --j) out[j] = out[j - 1];
    out[j] = square;
  }
  return count;
}

// What side s gains on `to`, held by an opponent piece, by capturing there or stopping
// (fail-soft within alpha..beta; stopping is 0).
i32 exchangeOn(Position& pos, Side s, Square to, i32 alpha, i32 beta) {
  i32 best = 0;
  const Piece victim = pos.board[to];
  const i32 gain = valueOf(victim);
  // No capture wins more than the piece taken.
  if (best >= beta || gain <= (alpha > best ? alpha : best)) return best;
  Square capturers[MaxCapturers];
  const i32 count = capturersOf(pos, s, to, capturers);
  for (i32 i = 0; i < count; ++i) {
    const Square from = capturers[i];
    const Piece piece = pos.board[from];
    moveOnBoard(pos, from, to, piece, victim);
    if (!pos.isInCheck(s)) {
      const i32 floor = alpha > best ? alpha : best;
      const i32 value = gain - exchangeOn(pos, opponentOf(s), to, gain - beta, gain - floor);
      if (value > best) best = value;
    }
    takeBackOnBoard(pos, from, to, piece, victim);
    if (best >= beta || best >= gain) break;
  }
  return best;
}

i32 exchangeAfter(Position& pos, Move move, i32 alpha, i32 beta) {
  const Square from = fromSquare(move);
  const Square to = toSquare(move);
  const Piece piece = pos.board[from];
  const Piece victim = pos.board[to];
  const i32 gain = victim != 0 ? valueOf(victim) : 0;
  moveOnBoard(pos, from, to, piece, victim);
  const i32 value = gain - exchangeOn(pos, opponentOf(pieceSideOf[piece]), to, gain - beta, gain - alpha);
  takeBackOnBoard(pos, from, to, piece, victim);
  return value;
}

}  // namespace

i32 staticExchange(Position& position, Move move) {
  return exchangeAfter(position, move, -ExchangeBound, ExchangeBound);
}

bool staticExchangeAtLeast(Position& position, Move move, i32 threshold) {
  const Piece piece = position.board[fromSquare(move)];
  const Piece victim = position.board[toSquare(move)];
  const i32 gain = victim != 0 ? valueOf(victim) : 0;
  // Never more than the piece taken; never less than that piece less the mover.
  if (gain < threshold) return false;
  if (gain - valueOf(piece) >= threshold) return true;
  return exchangeAfter(position, move, threshold - 1, threshold) >= threshold;
}

}  // namespace zem
