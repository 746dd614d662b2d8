// What the sub-commands share in reading their words.
#include <cstdlib>

#include "tools/subcommands.h"

namespace zem::tools {

bool ReadNumber(const char* text, long low, long high, int& value) {
  char* end = nullptr;
  const long number = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || number < low || number > high) return false;
  value = static_cast<int>(number);
  return true;
}

}  // namespace zem::tools
