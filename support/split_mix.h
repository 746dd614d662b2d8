#pragma once

// SplitMix64's output function: a well-spread 64-bit number from any 64-bit number, so that
// seeds derived from a run's seed and a count (a game, an iteration) are unrelated.

#include "support/int_types.h"

namespace zem {

constexpr u64 SplitMix64(u64 x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

}  // namespace zem
