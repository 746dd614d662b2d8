/*
 * Loops over write for output and over poll and read for input. The reader keeps its state in the
 * caller's pending and ended, so one descriptor needs the same pair on each call. Each pass looks
 * for a buffered line first and waits for more bytes only when there is none.
 */
#include "support/pipe_lines.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace zem {

bool WriteAllBytes(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += std::size_t(n);
    } else if (n < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

PipeRead ReadPipeLine(int fd, std::string& pending, bool& ended, std::string& line,
                      std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const std::size_t end = pending.find('\n');
    if (end != std::string::npos) {
      line.assign(pending, 0, end);
      pending.erase(0, end + 1);
      return PipeRead::Line;
    }
    if (fd < 0 || ended) return PipeRead::Ended;
    // The cast truncates: with 0.9 ms left this is 0 and the call times out. A line already in
    // pending is returned even after the deadline.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return PipeRead::Timeout;
    pollfd entry{fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, int(std::min<long long>(left, 1 << 30)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return PipeRead::Timeout;
    char bytes[65536];
    const ssize_t n = ::read(fd, bytes, sizeof bytes);
    if (n > 0) {
      pending.append(bytes, std::size_t(n));
    } else if (n == 0 || errno != EINTR) {
      // A read error other than an interruption counts as the end too. The next pass then returns
      // Ended, as pending still holds no line feed.
      ended = true;
    }
  }
}

}  // namespace zem
