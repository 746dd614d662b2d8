#pragma once

#include <array>
#include <string>
#include <vector>

#include "support/int_types.h"

namespace zem {

// One entry of a book file: a move offered in the position with this Zobrist key. On disk it is
// 16 bytes, little-endian: key (8), move (2), weight (2), 4 reserved bytes written as zero.
struct BookRecord {
  u64 positionKey = 0;
  u16 move = 0;
  u16 weight = 0;
};

inline constexpr int kBookRecordBytes = 16;

using BookRecordBytes = std::array<unsigned char, kBookRecordBytes>;

BookRecordBytes encodeBookRecord(const BookRecord& record);
BookRecord decodeBookRecord(const unsigned char* bytes);

// Orders records the way a book file must hold them: ascending unsigned key, then move, so that
// equal keys are adjacent and the file is the same for the same input.
void sortBookRecords(std::vector<BookRecord>& records);

// Writes the records, sorted, to a new file at path (replacing one that is there). False, with
// the reason in *error, when the file cannot be written completely.
bool writeBookFile(const std::string& path, std::vector<BookRecord> records, std::string* error);

}  // namespace zem
