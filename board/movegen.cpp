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
  int count = 0;

  void quiet(int from, int to) { list[count++] = {squaresToMove(from, to), 0}; }
  void capture(int from, int to) {
    const Move m = squaresToMove(from, to);
    list[count++] = {m, CaptureOrderScore(pos, m)};
  }
  // A target that may hold anything: own pieces are skipped, captures scored.
  void any(int from, int to, int ownBit) {
    const int t = pos.board[to];
    if (t == 0) {
      quiet(from, to);
    } else if (!(t & ownBit)) {
      capture(from, to);
    }
  }
};

// Generation order of the pieces within a side: king, advisors, bishops, knights, rooks,
// cannons, pawns.
constexpr int kingIndex = KingIndex;
constexpr int advisorIndexes[2] = {AdvisorBase, AdvisorBase + 1};
constexpr int bishopIndexes[2] = {BishopBase, BishopBase + 1};
constexpr int knightIndexes[2] = {KnightBase, KnightBase + 1};
constexpr int rookIndexes[2] = {RookBase, RookBase + 1};
constexpr int cannonIndexes[2] = {CannonBase, CannonBase + 1};
constexpr int pawnIndexes[5] = {PawnBase, PawnBase + 1, PawnBase + 2, PawnBase + 3, PawnBase + 4};

inline int squareOf(const Position& pos, Side side, int index) {
  return pos.pieceSquare[sidePieceBase(side) + index];
}

// Captures of a rook (first occupied square) or cannon (second) along both lines.
void sliderCaptures(MoveWriter& w, int from, bool cannon, int opponentBit) {
  const Position& pos = w.pos;
  const SlideSquares& r = rankSlideOf(from, pos.rankBits[rankOf(from)]);
  const SlideSquares& f = fileSlideOf(from, pos.fileBits[fileOf(from)]);
  const int targets[4] = {onRank(from, cannon ? r.secondPlus : r.firstPlus),
                          onRank(from, cannon ? r.secondMinus : r.firstMinus),
                          onFile(from, cannon ? f.secondPlus : f.firstPlus),
                          onFile(from, cannon ? f.secondMinus : f.firstMinus)};
  for (int to : targets) {
    if (to != from && (pos.board[to] & opponentBit)) w.capture(from, to);
  }
}

// Quiet slides along the rank, farthest square first on each side, if alongRank; along the
// file otherwise.
void sliderQuietLine(MoveWriter& w, int from, bool alongRank) {
  const Position& pos = w.pos;
  if (alongRank) {
    const SlideSquares& r = rankSlideOf(from, pos.rankBits[rankOf(from)]);
    for (int to = onRank(from, r.farEmptyPlus); to > from; --to) w.quiet(from, to);
    for (int to = onRank(from, r.farEmptyMinus); to < from; ++to) w.quiet(from, to);
  } else {
    const SlideSquares& f = fileSlideOf(from, pos.fileBits[fileOf(from)]);
    for (int to = onFile(from, f.farEmptyPlus); to > from; to -= 16) w.quiet(from, to);
    for (int to = onFile(from, f.farEmptyMinus); to < from; to += 16) w.quiet(from, to);
  }
}

// The list moves of a stepping piece: zero-terminated targets, with a blocking square per
// target when the piece has one (bishop eye, knight leg).
template <typename Emit>
void stepTargets(const u8* targets, const u8* blockers, const Position& pos, Emit emit) {
  for (int j = 0; targets[j] != 0; ++j) {
    if (blockers != nullptr && pos.board[blockers[j]] != 0) continue;
    emit(targets[j]);
  }
}

// Every capture, or every quiet move, of the side to move in generation order.
template <bool captures>
int generateByPiece(const Position& pos, MoveEntry* list) {
  MoveWriter w{pos, list};
  const Side s = pos.side();
  const int opponentBit = opponentPieceBit(s);
  auto emitter = [&](int from) {
    return [&w, &pos, from, opponentBit](int to) {
      const int t = pos.board[to];
      if (captures) {
        if (t & opponentBit) w.capture(from, to);
      } else if (t == 0) {
        w.quiet(from, to);
      }
    };
  };
  if (const int k = squareOf(pos, s, kingIndex)) stepTargets(kingMoves[k], nullptr, pos, emitter(k));
  for (int i : advisorIndexes) {
    if (const int n = squareOf(pos, s, i)) stepTargets(advisorMoves[n], nullptr, pos, emitter(n));
  }
  for (int i : bishopIndexes) {
    if (const int n = squareOf(pos, s, i)) stepTargets(bishopMoves[n], bishopEyes[n], pos, emitter(n));
  }
  for (int i : knightIndexes) {
    if (const int n = squareOf(pos, s, i)) stepTargets(knightMoves[n], knightLegs[n], pos, emitter(n));
  }
  for (int group = 0; group < 2; ++group) {
    const bool cannon = group == 1;
    for (int i : cannon ? cannonIndexes : rookIndexes) {
      const int n = squareOf(pos, s, i);
      if (n == 0) continue;
      if (captures) {
        sliderCaptures(w, n, cannon, opponentBit);
      } else {
        sliderQuietLine(w, n, true);
        sliderQuietLine(w, n, false);
      }
    }
  }
  for (int i : pawnIndexes) {
    if (const int n = squareOf(pos, s, i)) stepTargets(pawnMoves[s][n], nullptr, pos, emitter(n));
  }
  return w.count;
}

// ---- Evasions ----

// The non-king moves of side s onto q: captures (q holds an opponent piece) or blocks (q empty).
void movesOnto(MoveWriter& w, Side s, int q, bool capturing) {
  anyMoverOnto(w.pos, s, q, capturing, false, [&](int from) {
    if (capturing) {
      w.capture(from, q);
    } else {
      w.quiet(from, q);
    }
    return false;
  });
}

// Non-king moves of side s onto the empty squares low..high of one file or one rank.
void interpositions(MoveWriter& w, Side s, int low, int high, bool alongRank) {
  if (low > high) return;
  const Position& pos = w.pos;
  auto inSegment = [&](int t) {
    return alongRank ? sameRank(t, low) && t >= low && t <= high
                     : sameFile(t, low) && t >= low && t <= high;
  };
  // Rooks and cannons slide across the line onto it: along their rank onto a file segment,
  // along their file onto a rank segment.
  for (int group = 0; group < 2; ++group) {
    for (int i : group == 0 ? rookIndexes : cannonIndexes) {
      const int n = squareOf(pos, s, i);
      if (n == 0) continue;
      if (alongRank) {
        if (fileOf(n) < fileOf(low) || fileOf(n) > fileOf(high)) continue;
        const int t = (low & 0xF0) + fileOf(n);
        if (fileMaskOf(t, pos.fileBits[fileOf(t)]).rookCaptureMask & squareFileBit[n]) w.quiet(n, t);
      } else {
        if (rankOf(n) < rankOf(low) || rankOf(n) > rankOf(high)) continue;
        const int t = (n & 0xF0) + fileOf(low);
        if (rankMaskOf(t, pos.rankBits[rankOf(t)]).rookCaptureMask & squareRankBit[n]) w.quiet(n, t);
      }
    }
  }
  for (int i : pawnIndexes) {
    const int n = squareOf(pos, s, i);
    if (n == 0) continue;
    if (alongRank) {
      const int t = n + forwardStep(s);
      if (inSegment(t)) w.quiet(n, t);
    } else if (isAcrossRiver(n, s)) {
      if (inSegment(n + 1)) w.quiet(n, n + 1);
      if (inSegment(n - 1)) w.quiet(n, n - 1);
    }
  }
  auto listTargets = [&](int n, const u8* targets, const u8* blockers) {
    stepTargets(targets, blockers, pos, [&](int t) {
      if (inSegment(t)) w.quiet(n, t);
    });
  };
  for (int i : advisorIndexes) {
    if (const int n = squareOf(pos, s, i)) listTargets(n, advisorMoves[n], nullptr);
  }
  for (int i : bishopIndexes) {
    if (const int n = squareOf(pos, s, i)) listTargets(n, bishopMoves[n], bishopEyes[n]);
  }
  for (int i : knightIndexes) {
    if (const int n = squareOf(pos, s, i)) listTargets(n, knightMoves[n], knightLegs[n]);
  }
}

// Interpositions on the squares strictly between a and b (none when they are adjacent).
void between(MoveWriter& w, Side s, int a, int b, bool alongRank) {
  const int step = alongRank ? 1 : 16;
  interpositions(w, s, std::min(a, b) + step, std::max(a, b) - step, alongRank);
}

// The moves of the own piece on q that leave the checking line (a rank if alongRank).
void screenMovesAway(MoveWriter& w, int q, bool alongRank) {
  const Position& pos = w.pos;
  const int p = pos.board[q];
  const Side s = pieceSideOf[p];
  const int ownBit = ownPieceBit(s);
  const int opponentBit = opponentPieceBit(s);
  const PieceType type = pieceTypeOf[p];
  auto anyTarget = [&](int t) { w.any(q, t, ownBit); };
  switch (type) {
    case PawnType:
      for (int j = 0; pawnMoves[s][q][j] != 0; ++j) {
        const int t = pawnMoves[s][q][j];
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
          const int t = onFile(q, c);
          if (t != q && (pos.board[t] & opponentBit)) w.capture(q, t);
        }
      } else {
        const SlideSquares& r = rankSlideOf(q, pos.rankBits[rankOf(q)]);
        for (u8 c : {r.firstPlus, r.firstMinus}) {
          const int t = onRank(q, c);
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
      const int targets[4] = {onFile(q, f.secondPlus), onFile(q, f.secondMinus), onRank(q, r.secondPlus),
                              onRank(q, r.secondMinus)};
      for (int t : targets) {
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

void kingEvasions(MoveWriter& w, Side s, int k, LineFilter filter, int checker, bool lineIsFile) {
  const Position& pos = w.pos;
  const int ownBit = ownPieceBit(s);
  for (int j = 0; kingMoves[k][j] != 0; ++j) {
    const int t = kingMoves[k][j];
    const int v = pos.board[t];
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
  const int from = fromSquare(move);
  const int to = toSquare(move);
  const int victim = pos.board[to];
  if (victim == 0) return 0;
  const int v = PieceValue[victim];
  const int a = PieceValue[pos.board[from]];
  const Side victimSide = pieceSideOf[victim];
  if (!pos.isDefendedBy(victimSide, to)) return static_cast<u16>(20200 + v);
  if (v > a) return static_cast<u16>(20200 + (v - a));
  if (v < a && v < 3 && isOwnHalf(to, victimSide)) return 20000;
  return static_cast<u16>(20120 + (a - v));
}

int generateCaptures(const Position& pos, MoveEntry* list) { return generateByPiece<true>(pos, list); }

int generateQuietMoves(const Position& pos, MoveEntry* list) { return generateByPiece<false>(pos, list); }

int generateEvasions(const Position& pos, MoveEntry* list, const CheckInfo& info) {
  if (info.checkerCount <= 0) return 0;
  MoveWriter w{pos, list};
  const Side s = pos.side();
  const int k = squareOf(pos, s, kingIndex);
  const int c = info.checkers[0];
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
      const int d = lineStep(k - c);
      const bool alongRank = d == 1 || d == -1;
      between(w, s, c, k, alongRank);
      kingEvasions(w, s, k, LineFilter::RookLine, c, !alongRank);
      break;
    }
    case CannonType: {
      movesOnto(w, s, c, true);
      const int d = lineStep(k - c);
      const bool alongRank = d == 1 || d == -1;
      int screen;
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
      const int sp = pos.board[screen];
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
