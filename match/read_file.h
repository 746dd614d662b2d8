#pragma once

// A whole file as text, for the openings and the results files the runner reads.

#include <fstream>
#include <sstream>
#include <string>

namespace zem::match {

inline bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream contents;
  contents << in.rdbuf();
  text = contents.str();
  return true;
}

}  // namespace zem::match
