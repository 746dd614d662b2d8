#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/position.h"
#include "board/tables.h"
#include "book/book_record.h"

namespace zem::testing {

// The position of a FEN (empty: the start position) after the moves of a move line.
inline std::unique_ptr<Position> positionAfter(std::string_view fen, const std::vector<std::string>& moves) {
  buildTables();
  auto position = std::make_unique<Position>();
  position->loadFen(fen.empty() ? StartFen : fen);
  for (const std::string& text : moves) {
    if (!position->makeMove(textToMove(text))) return nullptr;
  }
  return position;
}

// Records exactly in the given order, as a book file's bytes.
inline std::string recordBytes(const std::vector<BookRecord>& records) {
  std::string bytes;
  for (const BookRecord& record : records) {
    const BookRecordBytes encoded = encodeBookRecord(record);
    bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
  }
  return bytes;
}

// Whether the move may be played in the position: a piece move that keeps the king safe.
inline bool isLegalIn(const Position& position, Move move) {
  if (!inBoard[fromSquare(move)] || !inBoard[toSquare(move)] || !position.isValidMove(move)) return false;
  auto trial = std::make_unique<Position>();
  trial->copyFrom(position);
  return trial->makeMove(move);
}

}  // namespace zem::testing
