/*
 * Appends fixed-size training records to a file and reads them back in chunks. Opening for append
 * first scans the existing file through the same record reader that loads use, then cuts off a
 * partial tail, so later writes start on a record boundary. The writer's byte count is both the
 * source of its record count and the length a failed append is cut back to. Errors travel as
 * strings, empty meaning success.
 */
#include "selfplay/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zem::selfplay {

namespace {

std::string Reason(const std::string& what, const std::string& path, int error) {
  return what + " " + path + ": " + std::strerror(error);
}

}  // namespace

RecordWriter::~RecordWriter() {
  if (descriptor >= 0) ::close(descriptor);
}

std::string RecordWriter::Open(const std::string& name, std::string& note) {
  note.clear();
  path = name;
  // Checked before the open, so a refused file is never opened for writing and the descriptor
  // stays -1.
  if (std::string refusal = RefusalToAppend(name); !refusal.empty()) return refusal;
  descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (descriptor < 0) return Reason("cannot open", name, errno);
  struct stat info {};
  if (::fstat(descriptor, &info) != 0) return Reason("cannot read the size of", name, errno);
  // Anything but a regular file counts as size 0, so no truncation is tried on a device or pipe.
  size = S_ISREG(info.st_mode) ? static_cast<u64>(info.st_size) : 0;
  // With 32-byte records, a file of 100 bytes has 4 left over and is cut to 96.
  const u64 partial = size % RecordBytes;
  if (partial != 0) {
    if (::ftruncate(descriptor, static_cast<off_t>(size - partial)) != 0) {
      return Reason("cannot cut the partial record off", name, errno);
    }
    size -= partial;
    note = "cut a partial record of " + std::to_string(partial) + " bytes off the end of " + name;
  }
  return {};
}

std::string RecordWriter::Append(const std::vector<PackedRecord>& records) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(records.data());
  static_assert(sizeof(PackedRecord) == RecordBytes);
  const std::size_t total = records.size() * RecordBytes;
  std::size_t written = 0;
  while (written < total) {
    const ssize_t n = ::write(descriptor, bytes + written, total - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved before the truncation can overwrite errno; a write of 0 bytes sets none, so a full
      // disk is reported.
      const int error = n < 0 ? errno : ENOSPC;
      // Whatever part of this piece reached the file goes again: only whole records stay.
      if (written > 0) (void)::ftruncate(descriptor, static_cast<off_t>(size));
      return Reason("cannot write", path, error);
    }
    written += static_cast<std::size_t>(n);
  }
  // Moves only once the whole piece is written, since a failure cuts back to it.
  size += total;
  return {};
}

std::string ForEachRecord(const std::string& path, const std::function<bool(const PackedRecord&)>& visit,
                          RecordScan& scan) {
  scan = {};
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return Reason("cannot open", path, errno);
  std::vector<PackedRecord> chunk(4096);
  bool going = true;
  // Items of one byte make fread return a byte count, which shows a partial record at the end.
  for (std::size_t n; going && (n = std::fread(chunk.data(), 1, chunk.size() * RecordBytes, file)) > 0;) {
    // A short read ends on a whole record unless the file does not.
    for (std::size_t i = 0; i < n / RecordBytes && going; ++i) {
      going = visit(chunk[i]);
      // The record that visit stopped at is counted too; RefusalToAppend relies on this.
      ++scan.records;
    }
    scan.leftoverBytes = n % RecordBytes;
  }
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) return Reason("cannot read", path, error);
  // After an early stop the end of the file may not have been reached, so no leftover is reported.
  if (!going) scan.leftoverBytes = 0;
  return {};
}

std::string ReadRecordFile(const std::string& path, std::vector<PackedRecord>& records) {
  records.clear();
  RecordScan scan;
  const std::string error = ForEachRecord(
      path,
      [&records](const PackedRecord& r) {
        records.push_back(r);
        return true;
      },
      scan);
  if (!error.empty()) return error;
  if (scan.leftoverBytes != 0) {
    return path + " is not a record file: its size is not a multiple of " + std::to_string(RecordBytes) + " bytes";
  }
  return {};
}

std::string RefusalToAppend(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) return {};
  u64 bad = 0;
  bool found = false;
  RecordScan scan;
  const std::string error = ForEachRecord(
      path,
      [&](const PackedRecord& record) {
        TrainingPosition position;
        found = !Unpack(record, position);
        return !found;
      },
      scan);
  if (!error.empty()) return error;
  // If the third record fails, records is 3 and the offset is 64.
  if (found) bad = (scan.records - 1) * RecordBytes;
  if (found || scan.records == 0) {
    const std::string what =
        found ? "the record at byte " + std::to_string(bad) + " is no position" : "it holds no whole record";
    return path + " is not a record file (" + what + "); it is left as it is";
  }
  return {};
}

}  // namespace zem::selfplay
