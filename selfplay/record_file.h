#pragma once

// Training records on disk: a file of whole 32-byte records and nothing else. The writer
// appends whole games, and only to a file of records; a failed write is cut back, so the file
// never ends inside a record.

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

  // Opens (or creates) the file for appending; a file that is no record file is refused
  // (RefusalToAppend) and left as it is. A partial record at its end, left by a run that was
  // killed while writing, is cut off; note then says so. Empty on success, else the reason.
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

// The whole records of a file, and the bytes after the last of them (a write cut short).
struct RecordScan {
  u64 records = 0;
  u64 leftoverBytes = 0;
};

// Calls visit with every whole record of the file in order, as long as it returns true; scan
// counts the records visited and the bytes left over after the last whole one. The reason when
// the file cannot be read.
std::string ForEachRecord(const std::string& path, const std::function<bool(const PackedRecord&)>& visit,
                          RecordScan& scan);
// Every record of the file, or the reason it cannot be read (a size that is not a whole number
// of records included).
std::string ReadRecordFile(const std::string& path, std::vector<PackedRecord>& records);
// Empty when records may be appended to the file: there is none yet, it is no regular file (a
// device, a pipe), or its whole records all read as positions (a partial record after them is
// what a killed run leaves; Open cuts it off). Else why not: the file is then left as it is.
std::string RefusalToAppend(const std::string& path);

}  // namespace zem::selfplay
