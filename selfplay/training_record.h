#pragma once

// One training position as self-play writes it: a fixed-size record of 32 bytes, little-endian.
//   bytes  0..11  a 96-bit field: bit i (i < 90) set when square i is occupied, square index
//                 rank * 9 + file with rank 0 red's back rank and file 0 file a; bit 90 the side
//                 to move (0 red, 1 black); bits 91..92 the game's result for red (0 lost,
//                 1 draw, 2 won); bits 93..95 zero
//   bytes 12..27  one nibble per occupied square in rising square order, low nibble first:
//                 colour * 8 + kind (colour 0 red, 1 black; kind 0 king, 1 advisor, 2 elephant,
//                 3 horse, 4 chariot, 5 cannon, 6 pawn); the nibbles after the last piece zero
//   bytes 28..29  the search's score from the side to move, int16
//   bytes 30..31  the ply of the position in its game (0 the start position), uint16

#include <array>
#include <string>

#include "board/board_index.h"
#include "board/position.h"
#include "support/int_types.h"

namespace zem::selfplay {

constexpr int RecordBytes = 32;
constexpr int MaxRecordPieces = 32;
constexpr i8 NoRecordPiece = -1;

struct PackedRecord {
  std::array<u8, RecordBytes> bytes{};
  bool operator==(const PackedRecord&) const = default;
};

// The record unpacked. piece holds colour * 8 + kind, or NoRecordPiece for an empty square.
struct TrainingPosition {
  std::array<i8, BoardIndexCount> piece{};
  bool blackToMove = false;
  i8 redResult = 0;  // +1 red won, 0 draw, -1 red lost
  i16 score = 0;     // from the side to move
  u16 ply = 0;
  bool operator==(const TrainingPosition&) const = default;
};

// The position's board and side to move; result, score and ply as given.
TrainingPosition TrainingPositionOf(const Position& position, i32 score, u16 ply, i8 redResult);
PackedRecord Pack(const TrainingPosition& position);
// False when the bytes are no record: more than 32 pieces, a nibble of no piece, a bad result
// or a spare bit set.
bool Unpack(const PackedRecord& record, TrainingPosition& position);
// The board and side to move as FEN text, "... w - - 0 1".
std::string FenOf(const TrainingPosition& position);

}  // namespace zem::selfplay
