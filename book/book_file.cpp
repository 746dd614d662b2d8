#include "book/book_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zem {

BookFile::BookFile(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return;
  }
  descriptor_ = descriptor;
  recordCount_ = static_cast<i64>(status.st_size) / kBookRecordBytes;
}

BookFile::~BookFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool BookFile::readRecord(i64 index, BookRecord* record) const {
  if (descriptor_ < 0 || index < 0 || index >= recordCount_) return false;
  unsigned char bytes[kBookRecordBytes];
  i64 done = 0;
  while (done < kBookRecordBytes) {
    const ssize_t got = ::pread(descriptor_, bytes + done, static_cast<size_t>(kBookRecordBytes - done),
                                static_cast<off_t>(index * kBookRecordBytes + done));
    if (got < 0 && errno == EINTR) continue;
    // A file cut short since it was opened reads as the end of the book.
    if (got <= 0) return false;
    done += got;
  }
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
