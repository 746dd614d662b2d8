#pragma once

// The position record every part of the engine works on: a 16x16 mailbox with piece squares,
// Zobrist key and lock, occupancy masks, material bits, the move history with what each move
// needs to be taken back, per-ply check records, the repetition index and the evaluation area.
// It is one fixed-size block, so making and taking back moves touches no allocator.

#include <string>
#include <string_view>

#include "board/types.h"
#include "support/int_types.h"

namespace zem {

constexpr i32 MaxHistory = 500;
constexpr i32 MaxCheckers = 8;
constexpr i32 RepetitionSlots = 1024;

enum MoveStatus : u8 {
  StatusNone = 0,
  StatusChase = 1,  // the moved piece newly attacks a chased opponent piece
  StatusCheck = 2,  // after the move the side to move is in check
};

struct HistoryEntry {
  u64 savedKey;           // key before this move
  u64 savedLock[2];       // lock before this move
  i32 savedSideScore[2];  // sideScore before this move
  u16 move;               // 0 in entry 0 and for a null move
  u8 moved;               // piece number that made the move, 0 for none
  u8 status : 2;          // MoveStatus
  u8 captured : 6;        // piece number captured by the move, 0 for none
};

enum class QuietProbe : u8 { Refused, GivesCheck, Quiet };

// Written by each make for the side to move after the move.
struct CheckInfo {
  i32 checkers[MaxCheckers];  // squares of the opponent pieces giving check, in order found
  i32 checkerCount;
  i32 knightLeg[2];  // leg square of the opponent's first / second checking knight, else -1
};

struct Position {
  u32 sideToMove;
  u8 board[256];
  u8 pieceSquare[48];
  u64 key;
  u64 lock[2];
  u32 materialBits[2];
  u16 rankBits[16];
  u16 fileBits[16];
  u32 historyCount;
  u32 searchPly;
  HistoryEntry history[MaxHistory];
  CheckInfo checkInfo[MaxHistory];
  // Indexed by the low 10 bits of a key: the index of the first history entry of the current
  // line whose savedKey has these bits, 0 for none. Wide enough for every history index.
  u16 repetitionPly[RepetitionSlots];
  // Evaluation area.
  i32 sideScore[2];
  i32 reservedEval[2];
  i32 tempoBonus;
  u8 pieceSquareTable[14][256];
  i32 threatBonus[2];
  i32 openCannonBonus[16];
  i32 screenedCannonBonus[16];
  i32 bottomCannonBonus[2][16];

  // The start position, with an all-zero evaluation area.
  Position();

  // ---- Loading and copying (fen.cpp, position.cpp) ----
  // Never fails: unknown characters, surplus or misplaced pieces are dropped.
  void loadFen(std::string_view text);
  void loadFen(std::u16string_view text);
  void copyFrom(const Position& other);
  // Makes the board as it stands the root of the line: history entry 0 with its check record,
  // no moves made, an empty repetition index.
  void startHistory();

  // ---- Changing the position (make_move.cpp) ----
  void placePiece(Square square, Piece piece, bool remove);
  // False, with the position unchanged, when the history is full or the mover's king would be
  // left attacked (kings facing on an open file included).
  bool makeMove(Move move);
  // As makeMove without the test of the mover's king; false only when the history is full.
  bool makeMoveUnchecked(Move move);
  // Whether makeMove would accept the move (history room aside), without making it.
  bool keepsKingSafe(Move move);
  // What makeMove would make of a move that captures nothing, without making it: refused, a
  // check, or a quiet move. Cheaper than a make, for moves that are dropped unless they check.
  QuietProbe probeQuietMove(Move move);
  // Takes back the last move of either make; historyCount must be above 1.
  void unmakeMove();
  // The null move of the search: side switched, history entry with move 0. False when full.
  bool makeNullMove();
  void unmakeNullMove();
  // Replaces the position by its left-right mirror, replaying the moves made since loading.
  void mirrorPosition();
  // 0 no repetition, 1 repetition without offender, 3 the side to move is the offender,
  // 5 the opponent is; count earlier occurrences are needed.
  i32 repetitionStatus(i32 count) const;
  // The history entry that left the last earlier occurrence of the position (same side to
  // move, no capture or null move since), 0 when there is none. The cycle is the entries from
  // it to the last.
  u32 repetitionStart() const;

  // ---- Tests (attacks.cpp) ----
  // A pseudo-legal piece move of the side to move (the mover's king may be left attacked).
  bool isValidMove(Move move) const;
  bool isInCheck(Side side) const;
  void collectCheckers(Side side, CheckInfo& info) const;
  // Attacker square + king square * 256 of a capture of that side's king, or 0.
  Move findKingCapture(Side side) const;
  bool isDefendedBy(Side side, Square square) const;
  bool isDefendedByIgnoring(Side side, Square square, Square ignoredSquare) const;
  bool isAttackedBy(Side side, Square square) const;
  // PieceType of the piece chased by the move just made, or NoPieceType.
  PieceType findChasedPiece(Move move) const;

  // ---- Conveniences ----
  Side side() const { return static_cast<Side>(sideToMove); }
  const HistoryEntry& lastEntry() const { return history[historyCount - 1]; }
  // The check record of the current position (filled by the last make, or by loading).
  const CheckInfo& lastCheckInfo() const { return checkInfo[historyCount - 1]; }
  bool inCheck() const { return lastEntry().status == StatusCheck; }
};

// The start position.
constexpr std::string_view StartFen = "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1";

// FEN text of the board and side to move ("... w - - 0 1"), in the letters R N B A K C P.
std::string fenOf(const Position& pos);
// Why loadFen would not give a position of a game from the text: a character of the placement
// that places no piece (no piece letter, past the end of a rank, a square the piece can never
// reach, one more of a kind than a side has), or kings that face each other on an open file.
// Empty when it would.
std::string fenFault(std::string_view text);
std::string fenFault(std::u16string_view text);

// Four characters, file letter and rank digit for each square ("h2e2"); any square is written
// by the same arithmetic, so move 0 is "^<^<".
std::string moveToText(Move move);
// The move named by the first four characters, or 0 unless both squares are playing squares.
Move textToMove(std::string_view text);
Move textToMove(std::u16string_view text);

}  // namespace zem
