/*
 * Parses a number strictly and gives back either its value or a finished error sentence.
 */
#include "support/whole_number.h"

#include <charconv>

namespace zem {

std::string ReadWholeNumber(std::string_view name, std::string_view text, u64 low, u64 high, u64& value) {
  u64 number = 0;
  const char* end = text.data() + text.size();
  // from_chars takes digits only: no sign, no spaces, no "0x".
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  // The test of stop refuses "12x", of which from_chars would read 12; a number too big for u64
  // sets error.
  if (text.empty() || error != std::errc() || stop != end || number < low || number > high) {
    return std::string(name) + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
           ", not \"" + std::string(text) + "\"";
  }
  value = number;
  return {};
}

}  // namespace zem
