/*
 * Converts a board position to a TrainingPosition, packs that into a record, unpacks it again and
 * writes it as FEN. Pack and Unpack share the offsets below and must change together. Both walk
 * the squares in rising order, as a piece's nibble is found only by counting the occupied squares
 * before it.
 */
#include "selfplay/training_record.h"

#include <algorithm>

namespace zem::selfplay {

namespace {

constexpr int SideBit = 90;
constexpr int ResultBit = 91;
constexpr int PieceBytesAt = 12;
constexpr int ScoreAt = 28;
constexpr int PlyAt = 30;
constexpr int BlackColour = 8;

// Indexed by the low three bits of a piece nibble, so the order must follow the kind numbers.
constexpr char FenLetterOfKind[KingFirstKindCount] = {'K', 'A', 'B', 'N', 'R', 'C', 'P'};

bool Bit(const PackedRecord& r, int i) { return (r.bytes[i >> 3] >> (i & 7)) & 1; }
// Can only set, so Pack relies on a new record being all zero.
void SetBit(PackedRecord& r, int i) { r.bytes[i >> 3] = static_cast<u8>(r.bytes[i >> 3] | (1 << (i & 7))); }

}  // namespace

TrainingPosition TrainingPositionOf(const Position& position, i32 score, u16 ply, i8 redResult) {
  TrainingPosition t;
  for (int i = 0; i < BoardIndexCount; ++i) {
    const int piece = position.board[SquareOfBoardIndex(i)];
    t.piece[i] =
        piece == 0
            ? NoRecordPiece
            : static_cast<i8>((pieceSideOf[piece] == Red ? 0 : BlackColour) + KingFirstKindOf[pieceTypeOf[piece]]);
  }
  t.blackToMove = position.side() == Black;
  t.redResult = redResult;
  // Clamped before narrowing, so 40000 is stored as 32767 instead of wrapping to a negative score.
  t.score = static_cast<i16>(std::clamp<i32>(score, -32767, 32767));
  t.ply = ply;
  return t;
}

PackedRecord Pack(const TrainingPosition& t) {
  PackedRecord r;
  int count = 0;
  for (int i = 0; i < BoardIndexCount && count < MaxRecordPieces; ++i) {
    if (t.piece[i] == NoRecordPiece) continue;
    SetBit(r, i);
    const int at = PieceBytesAt + count / 2;
    // Even counts take the low nibble: pieces 0 and 1 share byte 12, piece 2 starts byte 13.
    r.bytes[at] = static_cast<u8>(r.bytes[at] | ((t.piece[i] & 15) << (4 * (count & 1))));
    ++count;
  }
  if (t.blackToMove) SetBit(r, SideBit);
  // Shifts -1, 0, 1 to 0, 1, 2, which fit two bits without a sign.
  const int result = std::clamp<int>(t.redResult, -1, 1) + 1;
  if (result & 1) SetBit(r, ResultBit);
  if (result & 2) SetBit(r, ResultBit + 1);
  const u16 score = static_cast<u16>(t.score);
  r.bytes[ScoreAt] = static_cast<u8>(score & 255);
  r.bytes[ScoreAt + 1] = static_cast<u8>(score >> 8);
  r.bytes[PlyAt] = static_cast<u8>(t.ply & 255);
  r.bytes[PlyAt + 1] = static_cast<u8>(t.ply >> 8);
  return r;
}

// t is overwritten even when the answer is false, so it is to be used only after true.
bool Unpack(const PackedRecord& r, TrainingPosition& t) {
  t = TrainingPosition{};
  t.piece.fill(NoRecordPiece);
  int count = 0;
  for (int i = 0; i < BoardIndexCount; ++i) {
    if (!Bit(r, i)) continue;
    if (count == MaxRecordPieces) return false;
    const int nibble = (r.bytes[PieceBytesAt + count / 2] >> (4 * (count & 1))) & 15;
    if ((nibble & 7) >= KingFirstKindCount) return false;
    t.piece[i] = static_cast<i8>(nibble);
    ++count;
  }
  // Unused nibbles must be zero, which leaves each position a single packed form.
  for (int n = count; n < MaxRecordPieces; ++n) {
    if ((r.bytes[PieceBytesAt + n / 2] >> (4 * (n & 1))) & 15) return false;
  }
  for (int i = ResultBit + 2; i < 96; ++i) {
    if (Bit(r, i)) return false;
  }
  const int result = Bit(r, ResultBit) + 2 * Bit(r, ResultBit + 1);
  if (result > 2) return false;
  t.blackToMove = Bit(r, SideBit);
  t.redResult = static_cast<i8>(result - 1);
  // The cast restores the sign: bytes FE FF give 65534, which becomes -2.
  t.score = static_cast<i16>(r.bytes[ScoreAt] | (r.bytes[ScoreAt + 1] << 8));
  t.ply = static_cast<u16>(r.bytes[PlyAt] | (r.bytes[PlyAt + 1] << 8));
  return true;
}

// Ranks run from the top down, as FEN wants; a rank with red cannons on its second and eighth
// files reads 1C5C1. Result, score and ply are left out.
std::string FenOf(const TrainingPosition& t) {
  std::string fen;
  for (int rank = BoardRanks - 1; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < BoardFiles; ++file) {
      const int piece = t.piece[BoardIndexAt(rank, file)];
      if (piece == NoRecordPiece) {
        ++empty;
        continue;
      }
      if (empty > 0) fen += static_cast<char>('0' + empty);
      empty = 0;
      const char letter = FenLetterOfKind[piece & 7];
      fen += piece & BlackColour ? static_cast<char>(letter - 'A' + 'a') : letter;
    }
    if (empty > 0) fen += static_cast<char>('0' + empty);
    if (rank > 0) fen += '/';
  }
  fen += t.blackToMove ? " b - - 0 1" : " w - - 0 1";
  return fen;
}

}  // namespace zem::selfplay
