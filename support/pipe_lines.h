#pragma once

// Line traffic on a pipe to or from another process: full writes, and reads of one line that
// wait no longer than a deadline. Used by the match runner and the end-to-end test driver.

#include <chrono>
#include <string>
#include <string_view>

namespace zem {

// Writes every byte, retrying partial and interrupted writes; false when the pipe is gone.
bool WriteAllBytes(int fd, std::string_view bytes);

enum class PipeRead { Line, Timeout, Ended };

// The next line from fd without its line feed. Bytes read past it wait in pending for the next
// call; ended records that the other side closed the pipe (lines still pending are returned
// first). A negative fd reads as ended.
PipeRead ReadPipeLine(int fd, std::string& pending, bool& ended, std::string& line,
                      std::chrono::steady_clock::time_point deadline);

}  // namespace zem
