#include "book/book_file.h"

namespace zem {

BookFile::BookFile(const std::string& path) : file_(path) { recordCount_ = file_.Size() / kBookRecordBytes; }

bool BookFile::readRecord(i64 index, BookRecord* record) const {
  if (!file_.IsOpen() || index < 0 || index >= recordCount_) return false;
  unsigned char bytes[kBookRecordBytes];
  // A file cut short since it was opened reads as the end of the book.
  if (!file_.ReadAt(index * kBookRecordBytes, bytes, kBookRecordBytes)) return false;
  *record = decodeBookRecord(bytes);
  return true;
}

i64 findFirstRecord(const BookFile& file, u64 key) {
  // The first record whose key is not below the searched one, by halving: a run of equal keys is
  // never walked, so a file of millions of equal records costs no more than any other. An empty
  // file gives hi = 0 and the search ends at once.
  i64 lo = 0;
  i64 hi = file.recordCount();
  BookRecord record;
  while (lo < hi) {
    const i64 mid = lo + (hi - lo) / 2;
    if (!file.readRecord(mid, &record)) return -1;
    if (record.positionKey < key) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo >= file.recordCount() || !file.readRecord(lo, &record) || record.positionKey != key) return -1;
  return lo;
}

}  // namespace zem
