#pragma once

#include <string>

#include "book/book_record.h"
#include "support/int_types.h"
#include "support/read_only_file.h"

namespace zem {

// A book file opened read-only for one look-up and closed when this goes out of scope. Only a
// regular file is opened (a directory, device or pipe counts as no book), and it is opened
// without blocking, so that no path can make a probe hang.
class BookFile {
 public:
  explicit BookFile(const std::string& path);
  BookFile(const BookFile&) = delete;
  BookFile& operator=(const BookFile&) = delete;

  bool isOpen() const { return file_.IsOpen(); }
  // Whole records in the file; a trailing partial record is not counted.
  i64 recordCount() const { return recordCount_; }
  // False when index is outside the file or the record cannot be read in full.
  bool readRecord(i64 index, BookRecord* record) const;

 private:
  MxReadOnlyFile file_;
  i64 recordCount_ = 0;
};

// Index of the first record of the run with this key, or -1 when there is none or the file
// cannot be read. Works on any file: an unsorted one only makes records impossible to find.
i64 findFirstRecord(const BookFile& file, u64 key);

}  // namespace zem
