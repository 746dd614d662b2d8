#pragma once

// The two published generators ISAAC (32-bit) and ISAAC-64, 256-word blocks, held as a pair.
// All randomness of the engine comes from them, and the Zobrist values from a zero seed.

#include "support/int_types.h"

namespace zem {

struct IsaacState {
  u32 countdown;
  u32 results[256];
  u32 memory[256];
  u32 a, b, c;
};

struct Isaac64State {
  u64 countdown;
  u64 results[256];
  u64 memory[256];
  u64 a, b, c;
};

struct RandomPair {
  IsaacState isaac;
  Isaac64State isaac64;

  // Every state word zero, then the published initialisation taking its seed from the results.
  void seedZero();
  // Every byte of both states set to seed, then the same initialisation (256 distinct seeds).
  void reseed(u8 seed);
  u32 next32();
  u64 next64();
};

// The process-wide pair: seeded with zeros at start-up, reseeded by "newgame".
RandomPair& processRandomPair();

}  // namespace zem
