#include "board/line_attacks.h"
#include "board/on_board.h"
#include "board/position.h"
#include "board/tables.h"

namespace zem {

namespace {

inline u32 materialBit(Piece piece, Square square) { return 1u << pieceBitIndex[piece][square]; }

inline void toggleKeys(Position& pos, PieceKind kind, Square square) {
  pos.key ^= pieceKey(kind, square);
  pos.lock[0] ^= pieceLock(kind, square, 0);
  pos.lock[1] ^= pieceLock(kind, square, 1);
}

inline void toggleSideKeys(Position& pos) {
  pos.key ^= sideKey();
  pos.lock[0] ^= sideLock(0);
  pos.lock[1] ^= sideLock(1);
}

// Saves what taking the move back restores without recomputation.
inline void saveState(const Position& pos, HistoryEntry& e) {
  e.savedKey = pos.key;
  e.savedLock[0] = pos.lock[0];
  e.savedLock[1] = pos.lock[1];
  e.savedSideScore[0] = pos.sideScore[0];
  e.savedSideScore[1] = pos.sideScore[1];
}

inline void restoreState(Position& pos, const HistoryEntry& e) {
  pos.key = e.savedKey;
  pos.lock[0] = e.savedLock[0];
  pos.lock[1] = e.savedLock[1];
  pos.sideScore[0] = e.savedSideScore[0];
  pos.sideScore[1] = e.savedSideScore[1];
}

// The slot of a key names the first history entry of the line saving that key.
inline void noteRepetitionSlot(Position& pos, u64 savedKey, u32 index) {
  u16& slot = pos.repetitionPly[savedKey & (RepetitionSlots - 1)];
  if (slot == 0) slot = static_cast<u16>(index);
}

inline void releaseRepetitionSlot(Position& pos, u32 index) {
  u16& slot = pos.repetitionPly[pos.key & (RepetitionSlots - 1)];
  if (slot == index) slot = 0;
}

// Whether a move of side s may leave its own king attacked; false only when that is
// impossible. When the king is not attacked now, a move changes line occupancy only on the
// from and to squares and knight legs only on the king's diagonal neighbours, so a move
// touching neither the king's rank and file nor those neighbours cannot expose it.
inline bool mayExposeKing(const Position& pos, Side s, Piece piece, Square from, Square to) {
  const Square k = pos.pieceSquare[kingPiece(s)];
  if (k == 0) return false;
  if (piece == kingPiece(s) || pos.lastEntry().status == StatusCheck) return true;
  if (kingsFace(pos, k, pos.pieceSquare[kingPiece(opponentOf(s))])) return true;
  return sameFile(from, k) || sameRank(from, k) || sameFile(to, k) || sameRank(to, k) || moveSpan(from - k) == 2;
}

// Steps shared by both makes; checkMover decides whether a self-check refuses the move.
template <bool checkMover>
bool makeMoveImpl(Position& pos, Move move) {
  if (pos.historyCount >= MaxHistory) return false;
  HistoryEntry& e = pos.history[pos.historyCount];
  saveState(pos, e);

  const Square from = fromSquare(move);
  const Square to = toSquare(move);
  const Piece p = pos.board[from];
  const Piece c = pos.board[to];
  // An empty from square would index the side tables with -1; refuse it like a full history.
  if (p == 0) return false;
  const Side s = pieceSideOf[p];
  const PieceKind kind = pieceKindOf[p];
  const u32 moverBits = materialBit(p, from) ^ materialBit(p, to);
  const bool testMover = checkMover && mayExposeKing(pos, s, p, from, to);

  pos.materialBits[s] ^= moverBits;
  if (c != 0) {
    const PieceKind ck = pieceKindOf[c];
    const Side cs = pieceSideOf[c];
    pos.materialBits[cs] ^= materialBit(c, to);
    pos.sideScore[cs] -= pos.pieceSquareTable[ck][to];
    toggleKeys(pos, ck, to);
  }
  moveOnBoard(pos, from, to, p, c);
  pos.sideScore[s] += pos.pieceSquareTable[kind][to] - pos.pieceSquareTable[kind][from];
  toggleKeys(pos, kind, from);
  toggleKeys(pos, kind, to);

  if (testMover && pos.isInCheck(s)) {
    takeBackOnBoard(pos, from, to, p, c);
    pos.materialBits[s] ^= moverBits;
    if (c != 0) pos.materialBits[pieceSideOf[c]] ^= materialBit(c, to);
    restoreState(pos, e);
    return false;
  }

  pos.sideToMove = static_cast<u32>(1 - s);
  toggleSideKeys(pos);
  noteRepetitionSlot(pos, e.savedKey, pos.historyCount);
  e.move = move;
  e.moved = p;
  CheckInfo& info = pos.checkInfo[pos.historyCount];
  pos.collectCheckers(pos.side(), info);
  if (info.checkerCount > 0) {
    e.status = StatusCheck;
  } else if (c == 0 && pos.findChasedPiece(move) != NoPieceType) {
    e.status = StatusChase;
  } else {
    e.status = StatusNone;
  }
  e.captured = c;
  ++pos.historyCount;
  ++pos.searchPly;
  return true;
}

}  // namespace

void Position::placePiece(Square square, Piece piece, bool remove) {
  if (remove) {
    board[square] = 0;
    pieceSquare[piece] = 0;
  } else {
    board[square] = piece;
    pieceSquare[piece] = square;
  }
  toggleOccupancy(*this, square);
  const Side s = pieceSideOf[piece];
  const PieceKind kind = pieceKindOf[piece];
  materialBits[s] ^= materialBit(piece, square);
  sideScore[s] += remove ? -pieceSquareTable[kind][square] : pieceSquareTable[kind][square];
  toggleKeys(*this, kind, square);
}

bool Position::makeMove(Move move) { return makeMoveImpl<true>(*this, move); }

bool Position::keepsKingSafe(Move move) {
  const Square from = fromSquare(move);
  const Square to = toSquare(move);
  const Piece p = board[from];
  const Piece c = board[to];
  const Side s = pieceSideOf[p];
  if (!mayExposeKing(*this, s, p, from, to)) return true;
  moveOnBoard(*this, from, to, p, c);
  const bool safe = !isInCheck(s);
  takeBackOnBoard(*this, from, to, p, c);
  return safe;
}

QuietProbe Position::probeQuietMove(Move move) {
  if (historyCount >= MaxHistory) return QuietProbe::Refused;
  const Square from = fromSquare(move);
  const Square to = toSquare(move);
  const Piece p = board[from];
  if (p == 0) return QuietProbe::Refused;
  const Side s = pieceSideOf[p];
  const bool testMover = mayExposeKing(*this, s, p, from, to);
  moveOnBoard(*this, from, to, p, 0);
  const QuietProbe probe = testMover && isInCheck(s)  ? QuietProbe::Refused
                           : isInCheck(opponentOf(s)) ? QuietProbe::GivesCheck
                                                      : QuietProbe::Quiet;
  takeBackOnBoard(*this, from, to, p, 0);
  return probe;
}

bool Position::makeMoveUnchecked(Move move) { return makeMoveImpl<false>(*this, move); }

void Position::unmakeMove() {
  --historyCount;
  --searchPly;
  const HistoryEntry& e = history[historyCount];
  const Square from = fromSquare(e.move);
  const Square to = toSquare(e.move);
  const Piece c = e.captured;
  const Piece p = board[to];
  takeBackOnBoard(*this, from, to, p, c);
  materialBits[pieceSideOf[p]] ^= materialBit(p, to) ^ materialBit(p, from);
  if (c != 0) materialBits[pieceSideOf[c]] ^= materialBit(c, to);
  sideToMove = 1 - sideToMove;
  restoreState(*this, e);
  releaseRepetitionSlot(*this, historyCount);
}

bool Position::makeNullMove() {
  if (historyCount >= MaxHistory) return false;
  noteRepetitionSlot(*this, key, historyCount);
  HistoryEntry& e = history[historyCount];
  saveState(*this, e);
  e.move = NoMove;
  e.moved = 0;
  e.status = StatusNone;
  e.captured = 0;
  // Only tried when not in check, and then the opponent cannot be in check either.
  CheckInfo& info = checkInfo[historyCount];
  info.checkerCount = 0;
  info.knightLeg[0] = info.knightLeg[1] = -1;
  sideToMove = 1 - sideToMove;
  toggleSideKeys(*this);
  ++historyCount;
  ++searchPly;
  return true;
}

void Position::unmakeNullMove() {
  --historyCount;
  --searchPly;
  const HistoryEntry& e = history[historyCount];
  sideToMove = 1 - sideToMove;
  restoreState(*this, e);
  releaseRepetitionSlot(*this, historyCount);
}

void Position::mirrorPosition() {
  const u32 n = historyCount;
  Move moves[MaxHistory];
  for (u32 i = 1; i < n; ++i) moves[i] = history[i].move;
  for (u32 i = 1; i < n; ++i) unmakeMove();

  u8 oldSquare[48] = {};
  for (i32 p = 16; p < 48; ++p) {
    oldSquare[p] = pieceSquare[p];
    if (oldSquare[p] != 0) placePiece(oldSquare[p], p, true);
  }
  for (i32 p = 16; p < 48; ++p) {
    if (oldSquare[p] != 0) placePiece(mirrorSquare[oldSquare[p]], p, false);
  }
  startHistory();

  for (u32 i = 1; i < n; ++i) makeMove(mirrorMove(moves[i]));
}

i32 Position::repetitionStatus(i32 count) const {
  if (repetitionPly[key & (RepetitionSlots - 1)] == 0) return 0;
  i32 ownMinimum = StatusCheck;
  i32 opponentMinimum = StatusCheck;
  bool ownMove = false;  // the last entry was made by the side not to move
  for (i32 i = static_cast<i32>(historyCount) - 1; i >= 0; --i, ownMove = !ownMove) {
    const HistoryEntry& e = history[i];
    // A capture or a null move cuts the line: nothing before it can repeat.
    if (e.move == NoMove || e.captured != 0) return 0;
    if (!ownMove) {
      if (e.status < opponentMinimum) opponentMinimum = e.status;
      continue;
    }
    if (e.status < ownMinimum) ownMinimum = e.status;
    if (e.savedLock[0] == lock[0] && e.savedLock[1] == lock[1] && --count == 0) {
      return ownMinimum > opponentMinimum ? 3 : ownMinimum < opponentMinimum ? 5 : 1;
    }
  }
  return 0;
}

u32 Position::repetitionStart() const {
  if (repetitionPly[key & (RepetitionSlots - 1)] == 0) return 0;
  // Entries made by the side to move lie at odd distances from the end.
  for (i32 i = static_cast<i32>(historyCount) - 1; i >= 0; --i) {
    const HistoryEntry& e = history[i];
    if (e.move == NoMove || e.captured != 0) return 0;
    if (((historyCount - 1 - static_cast<u32>(i)) & 1) != 0 && e.savedLock[0] == lock[0] && e.savedLock[1] == lock[1]) {
      return static_cast<u32>(i);
    }
  }
  return 0;
}

}  // namespace zem
