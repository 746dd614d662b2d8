#pragma once

// Resuming a match from its own results file: the games it already holds are counted and not
// played again, so a runner stopped at any moment loses only the games it was playing. A file
// of anything else is never overwritten.

#include <cstdint>
#include <string>
#include <string_view>

#include "match/results/results_file.h"

namespace zem::match {

struct ResumePoint {
  bool resume = false;             // false: no file yet, an empty one, or a heading cut short
  ResultsFile file;                // the games it holds, in the order they were written
  std::uintmax_t wholeLength = 0;  // its bytes up to the end of its last whole line
};

// What a results file holds of the match with this heading. Empty on success, else why it
// cannot be resumed: another match, text that does not parse, a game twice or outside the
// slice, a file that cannot be read. A file whose play settings' fingerprint is olderRulesHash
// (not 0) holds them as runners wrote them before they hashed the dialects by name: the same.
std::string ReadResumePoint(const std::string& path, const ResultsHeading& heading, ResumePoint& point,
                            u64 olderRulesHash = 0);

// The same from the file's text, for the tests.
std::string ParseResumePoint(std::string_view text, const ResultsHeading& heading, ResumePoint& point,
                             u64 olderRulesHash = 0);

// Held while a runner plays into the file: a second runner on it (a job started again while the
// first still runs) would play the same games and write them twice. Released at exit, however
// the runner ends.
class ResultsFileLock {
 public:
  ResultsFileLock() = default;
  ResultsFileLock(const ResultsFileLock&) = delete;
  ResultsFileLock& operator=(const ResultsFileLock&) = delete;
  ~ResultsFileLock();

  // Empty when held (or where the file cannot be locked: a device, a file system without
  // locks), else why not.
  std::string Take(const std::string& path);

 private:
  int fd_ = -1;
};

}  // namespace zem::match
