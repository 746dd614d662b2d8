/*
 * Opens a descriptor, keeps it only when fstat reports a regular file, and reads from it by
 * position. A failed opening leaves handle at Closed, which ReadAt and the destructor both check.
 */
#include "support/read_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zem {

MxReadOnlyFile::MxReadOnlyFile(const std::string& utf8Path) {
  // Without blocking: a FIFO of that name would otherwise wait for a writer.
  const int descriptor = ::open(utf8Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return;
  struct stat status {};
  // Asking the descriptor rather than the name ensures that the file checked is the file read.
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return;
  }
  handle = descriptor;
  size = static_cast<i64>(status.st_size);
}

MxReadOnlyFile::~MxReadOnlyFile() {
  if (handle != Closed) ::close(int(handle));
}

bool MxReadOnlyFile::ReadAt(i64 offset, void* bytes, std::size_t count) const {
  if (handle == Closed || offset < 0) return false;
  auto* out = static_cast<unsigned char*>(bytes);
  std::size_t done = 0;
  while (done < count) {
    // pread takes its own offset, so no file position is shared between calls.
    const ssize_t got = ::pread(int(handle), out + done, count - done, static_cast<off_t>(offset + i64(done)));
    if (got < 0 && errno == EINTR) continue;
    // Zero means end of file. Reading 100 bytes from offset 950 of a 1000-byte file stores 50,
    // then returns false.
    if (got <= 0) return false;
    done += std::size_t(got);
  }
  return true;
}

}  // namespace zem
