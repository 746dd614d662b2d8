/*
 * Converts book records to and from a fixed byte layout and writes sorted book files. The key
 * takes bytes 0 to 7, the move 8 and 9, the weight 10 and 11, each lowest byte first whatever the
 * host's byte order. Encoding and decoding must change together, or existing books become
 * unreadable.
 */
#include "book/book_record.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "support/system_paths.h"

namespace zem {

namespace {

void putLittleEndian(unsigned char* out, u64 value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

u64 getLittleEndian(const unsigned char* in, int bytes) {
  u64 value = 0;
  // Starts at the highest byte and shifts it up as lower ones join: bytes 0x34, 0x12 give 0x12,
  // then 0x1234.
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | in[i];
  return value;
}

}  // namespace

BookRecordBytes encodeBookRecord(const BookRecord& record) {
  BookRecordBytes bytes{};
  putLittleEndian(bytes.data(), record.positionKey, 8);
  putLittleEndian(bytes.data() + 8, record.move, 2);
  putLittleEndian(bytes.data() + 10, record.weight, 2);
  return bytes;
}

// The caller must supply at least 12 readable bytes; no length is checked here.
BookRecord decodeBookRecord(const unsigned char* bytes) {
  BookRecord record;
  record.positionKey = getLittleEndian(bytes, 8);
  record.move = static_cast<u16>(getLittleEndian(bytes + 8, 2));
  record.weight = static_cast<u16>(getLittleEndian(bytes + 10, 2));
  return record;
}

void sortBookRecords(std::vector<BookRecord>& records) {
  std::sort(records.begin(), records.end(), [](const BookRecord& a, const BookRecord& b) {
    // findFirstRecord halves its way through the file by key, so ascending keys are what make a
    // record findable.
    if (a.positionKey != b.positionKey) return a.positionKey < b.positionKey;
    return a.move < b.move;
  });
}

bool writeBookFile(const std::string& path, std::vector<BookRecord> records, std::string* error) {
  // The vector is passed by value, so sorting leaves the caller's order alone.
  sortBookRecords(records);
  // Written beside the target and renamed over it, so that a failed write never leaves a
  // half-written book where the engine looks for one.
  const std::string temporary = path + ".part";
  std::FILE* file = MxOpenFile(temporary, "wb");
  if (file == nullptr) {
    *error = "cannot create " + temporary + ": " + std::strerror(errno);
    return false;
  }
  bool written = true;
  for (const BookRecord& record : records) {
    const BookRecordBytes bytes = encodeBookRecord(record);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
      written = false;
      break;
    }
  }
  // Buffered bytes may reach the disk only at the close, so a full disk can first show up here.
  // The file is closed after a failed write too.
  if (std::fclose(file) != 0) written = false;
  if (!written) {
    *error = "cannot write " + temporary + ": " + std::strerror(errno);
    // The target path has not been touched yet, so an earlier book there survives the failure.
    std::remove(temporary.c_str());
    return false;
  }
  if (!MxReplaceFile(temporary, path)) {
    *error = "cannot rename " + temporary + " to " + path + ": " + std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace zem
