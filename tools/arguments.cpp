// What the sub-commands share in reading their words.
#include <cstdlib>

#include "support/wide_string.h"
#include "tools/subcommands.h"

namespace zem::tools {

// Reads command words strictly: a number must run to the word's end and lie within both bounds, or
// value stays untouched.
bool ReadNumber(const char* text, long low, long high, int& value) {
  char* end = nullptr;
  const long number = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || number < low || number > high) return false;
  value = static_cast<int>(number);
  return true;
}

int LevelNamed(const char16_t* const* names, const char* word) {
  const MxStringW name = MxStringW::FromAscii(word);
  // The table must end with a null pointer; a level is its index.
  for (int level = 0; names[level] != nullptr; ++level) {
    if (name == names[level]) return level;
  }
  return -1;
}

}  // namespace zem::tools
