#include "match/results/results_resume.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "support/read_file.h"

namespace zem::match {

namespace {

// How the file's match differs from this one, its slice and play settings included.
std::string ResumeDifferences(const ResultsHeading& inFile, const ResultsHeading& here) {
  // Compared as the file spells them: a name is all a file can hold of it.
  std::string differences = HeadingDifferences(inFile, here, "in the file", "here", false);
  // A file that does not record them cannot be checked: the runner says so.
  if (inFile.play && here.play) {
    if (const std::string play = PlayDifferences(*inFile.play, *here.play, "in the file", "here"); !play.empty()) {
      differences += (differences.empty() ? "" : "; ") + play;
    }
  }
  return differences;
}

}  // namespace

std::string ParseResumePoint(std::string_view text, const ResultsHeading& heading, ResumePoint& point,
                             u64 olderRulesHash) {
  point = ResumePoint{};
  // An empty file, or a runner stopped while writing this heading, left no game: as good as new.
  // So did one of a runner that wrote no play settings.
  ResultsHeading unrecorded = heading;
  unrecorded.play.reset();
  for (const std::string& ours : {FormatResultsHeading(heading), FormatResultsHeading(unrecorded)}) {
    if (text.size() < ours.size() && ours.starts_with(text)) return {};
  }
  if (const std::string problem = ParseResults(text, point.file); !problem.empty()) return problem;
  ResultsHeading here = heading;
  const std::optional<PlaySettings>& held = point.file.heading.play;
  if (olderRulesHash != 0 && here.play && held && held->rulesHash == olderRulesHash)
    here.play->rulesHash = olderRulesHash;
  if (const std::string differences = ResumeDifferences(point.file.heading, here); !differences.empty()) {
    return "another match (" + differences + ")";
  }
  std::set<i32> games;
  for (const ScoredGame& game : point.file.games) {
    if (!InSlice(heading, game.game)) {
      return "game " + std::to_string(game.game + 1) + " is not in slice " + SliceName(heading);
    }
    if (!games.insert(game.game).second) return "game " + std::to_string(game.game + 1) + " is in it twice";
  }
  // A last line cut short by a kill is not read, and is cut off before the next is appended.
  point.wholeLength = text.rfind('\n') + 1;
  point.resume = true;
  return {};
}

std::string ReadResumePoint(const std::string& path, const ResultsHeading& heading, ResumePoint& point,
                            u64 olderRulesHash) {
  point = ResumePoint{};
  std::error_code error;
  // Only a regular file holds a match: a device or a pipe is written as before.
  if (!std::filesystem::is_regular_file(path, error)) return {};
  std::string text;
  if (!ReadFile(path, text)) return std::string("cannot read it: ") + std::strerror(errno);
  return ParseResumePoint(text, heading, point, olderRulesHash);
}

ResultsFileLock::~ResultsFileLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::string ResultsFileLock::Take(const std::string& path) {
  std::error_code error;
  if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error)) return {};
  // Created when missing, so that two runners started at once on a new file meet here; an empty
  // file is a new match.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) return {};  // the runner reports it when it writes
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return {};
  return "another runner is playing into it";
}

}  // namespace zem::match
