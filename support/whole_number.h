#pragma once

// A whole decimal number given on a command line, read with the range it must lie in, so that
// every tool words a wrong one the same way.

#include <string>
#include <string_view>

#include "support/int_types.h"

namespace zem {

// Empty when text is a whole decimal number within [low, high] (then in value), else the
// problem: "--games takes a whole number from 1 to 100, not \"0\"".
std::string ReadWholeNumber(std::string_view name, std::string_view text, u64 low, u64 high, u64& value);

}  // namespace zem
