#pragma once

// A regular file opened for reading at any offset, closed when this goes out of scope. Only a
// regular (disk) file opens: a directory, device or pipe does not, and opening never waits, so
// that no name can make a caller hang. The name is UTF-8 (MxStringW::ToUtf8).

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/int_types.h"

namespace zem {

class MxReadOnlyFile {
 public:
  explicit MxReadOnlyFile(const std::string& utf8Path);
  ~MxReadOnlyFile();
  MxReadOnlyFile(const MxReadOnlyFile&) = delete;
  MxReadOnlyFile& operator=(const MxReadOnlyFile&) = delete;

  bool IsOpen() const { return handle != Closed; }
  // The size at opening.
  i64 Size() const { return size; }
  // Exactly count bytes from offset; false when they cannot all be read (the file was cut short).
  bool ReadAt(i64 offset, void* bytes, std::size_t count) const;

 private:
  static constexpr std::intptr_t Closed = -1;
  std::intptr_t handle = Closed;  // a descriptor on Linux, a HANDLE on Windows
  i64 size = 0;
};

}  // namespace zem
