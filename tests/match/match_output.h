#pragma once

// Reading what `zemtool match` printed, for the tests that compare two runs of a match.

#include <sstream>
#include <string>
#include <vector>

namespace zem::testing {

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The summary's lines but the runner's own time, which no two runs share.
inline std::vector<std::string> WithoutTimes(const std::string& summary) {
  std::vector<std::string> lines;
  for (std::string line : Lines(summary)) {
    if (line.rfind("moves ", 0) == 0) line = line.substr(0, line.find(','));
    lines.push_back(line);
  }
  return lines;
}

}  // namespace zem::testing
