#pragma once

// Training records on disk: a file of whole 32-byte records and nothing else. The writer
// appends whole games; a failed write is cut back, so the file never ends inside a record.

#include <functional>
#include <string>
#include <vector>

#include "selfplay/training_record.h"
#include "support/int_types.h"

namespace zem::selfplay {

class RecordWriter {
 public:
  RecordWriter() = default;
  ~RecordWriter();
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;

  // Opens (or creates) the file for appending. A partial record at its end, left by a run that
  // was killed while writing, is cut off; note then says so. Empty on success, else the reason.
  std::string Open(const std::string& path, std::string& note);
  // Appends the records as one piece; on failure the file is cut back to its size before, and
  // the reason returned. Empty on success.
  std::string Append(const std::vector<PackedRecord>& records);
  u64 RecordsInFile() const { return size / RecordBytes; }

 private:
  int descriptor = -1;
  std::string path;
  u64 size = 0;
};

// Calls visit with every record of the file in order; the reason when it cannot be read or its
// size is not a whole number of records (the whole records before the end are still visited).
std::string ForEachRecord(const std::string& path, const std::function<void(const PackedRecord&)>& visit);
// Every record of the file, or the reason it cannot be read (a size that is not a whole number
// of records included).
std::string ReadRecordFile(const std::string& path, std::vector<PackedRecord>& records);

}  // namespace zem::selfplay
