#include "board/movegen.h"

#include <algorithm>

#include "board/line_attacks.h"
#include "board/tables.h"

namespace zem {

namespace {

// Appends entries to the caller's list.
struct MoveWriter {
  const Position& pos;
  MoveEntry* list;
  i32 count = 0;

  void quiet(Square from, Square to) { list[count++] = {squaresToMove(from, to), 0}; }
  void capture(Square from, Square to) {
    const Move m = squaresToMove(from, to);
    list[count++] = {m, CaptureOrderScore(pos, m)};
  }
  // A target that may hold anything: own pieces are skipped, captures scored.
  void any(Square from, Square to, i32 ownBit) {
    const Piece t = pos.board[to];
    if (t == 0) {
      quiet(from, to);
    } else if (!(t & ownBit)) {
      capture(from, to);
    }
  }
};

// Generation order of the pieces within a side: king, advisors, bishops, knights, rooks,
// cannons, pawns.
constexpr i32 kingIndex = KingIndex;
constexpr i32 advisorIndexes[2] = {AdvisorBase, AdvisorBase + 1};
constexpr i32 bishopIndexes[2] = {BishopBase, BishopBase + 1};
constexpr i32 knightIndexes[2] = {KnightBase, KnightBase + 1};
constexpr i32 rookIndexes[2] = {RookBase, RookBase + 1};
constexpr i32 cannonIndexes[2] = {CannonBase, CannonBase + 1};
constexpr i32 pawnIndexes[5] = {PawnBase, PawnBase + 1, PawnBase + 2, PawnBase + 3, PawnBase + 4};

inline Square squareOf(const Position& pos, Side side, i32 index) {
  return pos.pieceSquare[sidePieceBase(side) + index];
}

// Captures of a rook (first occupied square) or cannon (second) along both lines.
void sliderCaptures(MoveWriter& w, Square from, bool cannon, i32 opponentBit) {
  const Position& pos = w.pos;
  const SlideSquares& r = rankSlideOf(from, pos.rankBits[rankOf(from)]);
  const SlideSquares& f = fileSlideOf(from, pos.fileBits[fileOf(from)]);
  const Square targets[4] = {
      onRank(from, cannon ? r.secondPlus : r.firstPlus), onRank(from, cannon ? r.secondMinus : r.firstMinus),
      onFile(from, cannon ? f.secondPlus : f.firstPlus), onFile(from, cannon ? f.secondMinus : f.firstMinus)};
  for (Square to : targets) {
    if (to != from && (pos.board[to] & opponentBit)) w.capture(from, to);
  }
}

// Quiet slides along the rank, farthest square first on each side, if alongRank; along the
// file otherwise.
void sliderQuietLine(MoveWriter& w, Square from, bool alongRank) {
  const Position& pos = w.pos;
  if (alongRank) {
    const SlideSquares& r = rankSlideOf(from, pos.rankBits[rankOf(from)]);
    for (Square to = onRank(from, r.farEmptyPlus); to > from; --to) w.quiet(from, to);
    for (Square to = onRank(from, r.farEmptyMinus); to < from; ++to) w.quiet(from, to);
  } else {
    const SlideSquares& f = fileSlideOf(from, pos.fileBits[fileOf(from)]);
    for (Square to = onFile(from, f.farEmptyPlus); to > from; to -= 16) w.quiet(from, to);
    for (Square to = onFile(from, f.farEmptyMinus); to < from; to += 16) w.quiet(from, to);
  }
}

// The list moves of a stepping piece: zero-terminated targets, with a blocking square per
// target when the piece has one (bishop eye, knight leg).
template <typename Emit>
void stepTargets(const u8* targets, const u8* blockers, const Position& pos, Emit emit) {
  for (i32 j = 0; targets[j] != 0; ++j) {
    if (blockers != nullptr && pos.board[blockers[j]] != 0) continue;
    emit(targets[j]);
  }
}

// Every capture, or every quiet move, of the side to move in generation order.
template <bool captures>
i32 generateByPiece(const Position& pos, MoveEntry* list) {
  MoveWriter w{pos, list};
  const Side s = pos.side();
  const i32 opponentBit = opponentPieceBit(s);
  auto emitter = [&](Square from) {
    return [&w, &pos, from, opponentBit](Square to) {
      const Piece t = pos.board[to];
      if (captures) {
        if (t & opponentBit) w.capture(from, to);
      } else if (t == 0) {
        w.quiet(from, to);
      }
    };
  };
  if (const Square k = squareOf(pos, s, kingIndex)) stepTargets(kingMoves[k], nullptr, pos, emitter(k));
  for (i32 i : advisorIndexes) {
    if (const Square n = squareOf(pos, s, i)) stepTargets(advisorMoves[n], nullptr, pos, emitter(n));
  }
  for (i32 i : bishopIndexes) {
    if (const Square n = squareOf(pos, s, i)) stepTargets(bishopMoves[n], bishopEyes[n], pos, emitter(n));
  }
  for (i32 i : knightIndexes) {
    if (const Square n = squareOf(pos, s, i)) stepTargets(knightMoves[n], knightLegs[n], pos, emitter(n));
  }
  for (i32 group = 0; group < 2; ++group) {
    const bool cannon = group == 1;
    for (i32 i : cannon ? cannonIndexes : rookIndexes) {
      const Square n = squareOf(pos, s, i);
      if (n == 0) continue;
      if (captures) {
        sliderCaptures(w, n, cannon, opponentBit);
      } else {
        sliderQuietLine(w, n, true);
        sliderQuietLine(w, n, false);
      }
    }
  }
  for (i32 i : pawnIndexes) {
    if (const Square n = squareOf(pos, s, i)) stepTargets(pawnMoves[s][n], nullptr, pos, emitter(n));
  }
  return w.count;
}

// ---- Evasions ----

// The non-king moves of side s onto q: captures (q holds an opponent piece) or blocks (q empty).
void movesOnto(MoveWriter& w, Side s, Square q, bool capturing) {
  anyMoverOnto(w.pos, s, q, capturing, false, [&](Square from) {
    if (capturing) {
      w.capture(from, q);
    } else {
      w.quiet(from, q);
    }
    return false;
  });
}

// Non-king moves of side s onto the empty squares low..high of one file or one rank.
void interpositions(MoveWriter& w, Side s, Square low, Square high, bool alongRank) {
  if (low > high) return;
  const Position& pos = w.pos;
  auto inSegment = [&](Square t) {
    return alongRank ? sameRank(t, low) && t >= low && t <= high : sameFile(t, low) && t >= low && t <= high;
  };
  // Rooks and cannons slide across the line onto it: along their rank onto a file segment,
  // along their file onto a rank segment.
  for (i32 group = 0; group < 2; ++group) {
    for (i32 i : group == 0 ? rookIndexes : cannonIndexes) {
      const Square n = squareOf(pos, s, i);
      if (n == 0) continue;
      if (alongRank) {
        if (fileOf(n) < fileOf(low) || fileOf(n) > fileOf(high)) continue;
        const Square t = (low & 0xF0) + fileOf(n);
        if (fileMaskOf(t, pos.fileBits[fileOf(t)]).rookCaptureMask & squareFileBit[n]) w.quiet(n, t);
      } else {
        if (rankOf(n) < rankOf(low) || rankOf(n) > rankOf(high)) continue;
        const Square t = (n & 0xF0) + fileOf(low);
        if (rankMaskOf(t, pos.rankBits[rankOf(t)]).rookCaptureMask & squareRankBit[n]) w.quiet(n, t);
      }
    }
  }
  for (i32 i : pawnIndexes) {
    const Square n = squareOf(pos, s, i);
    if (n == 0) continue;
    if (alongRank) {
      const Square t = n + forwardStep(s);
      if (inSegment(t)) w.quiet(n, t);
    } else if (isAcrossRiver(n, s)) {
      if (inSegment(n + 1)) w.quiet(n, n + 1);
      if (inSegment(n - 1)) w.quiet(n, n - 1);
    }
  }
  auto listTargets = [&](Square n, const u8* targets, const u8* blockers) {
    stepTargets(targets, blockers, pos, [&](Square t) {
      if (inSegment(t)) w.quiet(n, t);
    });
  };
  for (i32 i : advisorIndexes) {
    if (const Square n = squareOf(pos, s, i)) listTargets(n, advisorMoves[n], nullptr);
  }
  for (i32 i : bishopIndexes) {
    if (const Square n = squareOf(pos, s, i)) listTargets(n, bishopMoves[n], bishopEyes[n]);
  }
  for (i32 i : knightIndexes) {
    if (const Square n = squareOf(pos, s, i)) listTargets(n, knightMoves[n], knightLegs[n]);
  }
}

// Interpositions on the squares strictly between a and b (none when they are adjacent).
void between(MoveWriter& w, Side s, Square a, Square b, bool alongRank) {
  const i32 step = alongRank ? 1 : 16;
  interpositions(w, s, std::min(a, b) + step, std::max(a, b) - step, alongRank);
}

// The moves of the own piece on q that leave the checking line (a rank if alongRank).
void screenMovesAway(MoveWriter& w, Square q, bool alongRank) {
  const Position& pos = w.pos;
  const Piece p = pos.board[q];
  const Side s = pieceSideOf[p];
  const i32 ownBit = ownPieceBit(s);
  const i32 opponentBit = opponentPieceBit(s);
  const PieceType type = pieceTypeOf[p];
  auto anyTarget = [&](Square t) { w.any(q, t, ownBit); };
  switch (type) {
    case PawnType:
      for (i32 j = 0; pawnMoves[s][q][j] != 0; ++j) {
        const Square t = pawnMoves[s][q][j];
        const bool forward = t == q + forwardStep(s);
        if (forward == alongRank) anyTarget(t);
      }
      break;
    case KnightType:
      stepTargets(knightMoves[q], knightLegs[q], pos, anyTarget);
      break;
    case BishopType:
      stepTargets(bishopMoves[q], bishopEyes[q], pos, anyTarget);
      break;
    case AdvisorType:
      stepTargets(advisorMoves[q], nullptr, pos, anyTarget);
      break;
    case RookType: {
      // Across the line: along the file when the line is a rank, and the other way round.
      if (alongRank) {
        const SlideSquares& f = fileSlideOf(q, pos.fileBits[fileOf(q)]);
        for (u8 c : {f.firstPlus, f.firstMinus}) {
          const Square t = onFile(q, c);
          if (t != q && (pos.board[t] & opponentBit)) w.capture(q, t);
        }
      } else {
        const SlideSquares& r = rankSlideOf(q, pos.rankBits[rankOf(q)]);
        for (u8 c : {r.firstPlus, r.firstMinus}) {
          const Square t = onRank(q, c);
          if (t != q && (pos.board[t] & opponentBit)) w.capture(q, t);
        }
      }
      sliderQuietLine(w, q, !alongRank);
      break;
    }
    case CannonType: {
      // A cannon screen may also jump along the checking line, over the checker or the king.
      const SlideSquares& f = fileSlideOf(q, pos.fileBits[fileOf(q)]);
      const SlideSquares& r = rankSlideOf(q, pos.rankBits[rankOf(q)]);
      const Square targets[4] = {onFile(q, f.secondPlus), onFile(q, f.secondMinus), onRank(q, r.secondPlus),
                                 onRank(q, r.secondMinus)};
      for (Square t : targets) {
        if (t != q && (pos.board[t] & opponentBit)) w.capture(q, t);
      }
      sliderQuietLine(w, q, !alongRank);
      break;
    }
    default:
      break;
  }
}

// Own king steps; with a checking line given, targets on it are left out (all of them except
// the checker for a rook, only empty ones for a cannon).
enum class LineFilter { None, RookLine, CannonLine };

void kingEvasions(MoveWriter& w, Side s, Square k, LineFilter filter, Square checker, bool lineIsFile) {
  const Position& pos = w.pos;
  const i32 ownBit = ownPieceBit(s);
  for (i32 j = 0; kingMoves[k][j] != 0; ++j) {
    const Square t = kingMoves[k][j];
    const Piece v = pos.board[t];
    if (v & ownBit) continue;
    if (filter != LineFilter::None) {
      const bool onLine = lineIsFile ? sameFile(t, checker) : sameRank(t, checker);
      if (onLine && filter == LineFilter::RookLine && t != checker) continue;
      if (onLine && filter == LineFilter::CannonLine && v == 0) continue;
    }
    if (v == 0) {
      w.quiet(k, t);
    } else {
      w.capture(k, t);
    }
  }
}

}  // namespace

u16 CaptureOrderScore(const Position& pos, Move move) {
  const Square from = fromSquare(move);
  const Square to = toSquare(move);
  const Piece victim = pos.board[to];
  if (victim == 0) return 0;
  const i32 v = PieceValue[victim];
  const i32 a = PieceValue[pos.board[from]];
  const Side victimSide = pieceSideOf[victim];
  if (!pos.isDefendedBy(victimSide, to)) return static_cast<u16>(20200 + v);
  if (v > a) return static_cast<u16>(20200 + (v - a));
  if (v < a && v < 3 && isOwnHalf(to, victimSide)) return 20000;
  return static_cast<u16>(20120 + (a - v));
}

i32 generateCaptures(const Position& pos, MoveEntry* list) { return generateByPiece<true>(pos, list); }

i32 generateQuietMoves(const Position& pos, MoveEntry* list) { return generateByPiece<false>(pos, list); }

i32 generateEvasions(const Position& pos, MoveEntry* list, const CheckInfo& info) {
  if (info.checkerCount <= 0) return 0;
  MoveWriter w{pos, list};
  const Side s = pos.side();
  const Square k = squareOf(pos, s, kingIndex);
  const Square c = info.checkers[0];
  if (k == 0) return 0;
  switch (pieceTypeOf[pos.board[c]]) {
    case PawnType:
      movesOnto(w, s, c, true);
      kingEvasions(w, s, k, LineFilter::None, c, false);
      break;
    case KnightType:
      if (info.knightLeg[0] >= 0 && info.knightLeg[1] >= 0) {
        // Two knights: only a shared leg can stop both, besides a king step.
        if (info.knightLeg[0] == info.knightLeg[1]) movesOnto(w, s, info.knightLeg[0], false);
      } else {
        movesOnto(w, s, c, true);
        movesOnto(w, s, info.knightLeg[0] >= 0 ? info.knightLeg[0] : info.knightLeg[1], false);
      }
      kingEvasions(w, s, k, LineFilter::None, c, false);
      break;
    case RookType: {
      movesOnto(w, s, c, true);
      const i32 d = lineStep(k - c);
      const bool alongRank = d == 1 || d == -1;
      between(w, s, c, k, alongRank);
      kingEvasions(w, s, k, LineFilter::RookLine, c, !alongRank);
      break;
    }
    case CannonType: {
      movesOnto(w, s, c, true);
      const i32 d = lineStep(k - c);
      const bool alongRank = d == 1 || d == -1;
      Square screen;
      if (alongRank) {
        const SlideSquares& r = rankSlideOf(c, pos.rankBits[rankOf(c)]);
        screen = onRank(c, c > k ? r.firstMinus : r.firstPlus);
      } else {
        const SlideSquares& f = fileSlideOf(c, pos.fileBits[fileOf(c)]);
        screen = onFile(c, c > k ? f.firstMinus : f.firstPlus);
      }
      between(w, s, c, screen, alongRank);
      // Taking a screen of the checking side is no answer: the capturing piece becomes the
      // screen. Interposing behind a screening cannon lets that cannon give check.
      const Piece sp = pos.board[screen];
      if (sp & ownPieceBit(s)) {
        screenMovesAway(w, screen, alongRank);
        between(w, s, screen, k, alongRank);
      } else if (pieceTypeOf[sp] != CannonType) {
        between(w, s, screen, k, alongRank);
      }
      kingEvasions(w, s, k, LineFilter::CannonLine, c, !alongRank);
      break;
    }
    default:
      break;
  }
  return w.count;
}

}  // namespace zem
