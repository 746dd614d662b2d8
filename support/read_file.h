#pragma once

// A whole file as text: the match runner's openings and results files, the system's small
// files (control groups), a tool's input.

#include <fstream>
#include <sstream>
#include <string>

#include "support/system_paths.h"

namespace zem {

// path is UTF-8.
inline bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(MxFileSystemPath(path), std::ios::binary);
  if (!in) return false;
  std::ostringstream contents;
  contents << in.rdbuf();
  text = contents.str();
  return true;
}

}  // namespace zem
