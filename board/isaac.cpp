#include "board/isaac.h"

#include <cstring>

namespace zem {

namespace {

constexpr int BlockSize = 256;

// ---- ISAAC (32-bit words) ----

inline void mix32(u32& a, u32& b, u32& c, u32& d, u32& e, u32& f, u32& g, u32& h) {
  a ^= b << 11; d += a; b += c;
  b ^= c >> 2;  e += b; c += d;
  c ^= d << 8;  f += c; d += e;
  d ^= e >> 16; g += d; e += f;
  e ^= f << 10; h += e; f += g;
  f ^= g >> 4;  a += f; g += h;
  g ^= h << 8;  b += g; h += a;
  h ^= a >> 9;  c += h; a += b;
}

void generate32(IsaacState& s) {
  u32 a = s.a;
  u32 b = s.b + (++s.c);
  u32* mm = s.memory;
  int r = 0;
  // Each step reads the word half a block away; the shift pattern repeats every four words.
  auto step = [&](int i, u32 mixed) {
    const u32 x = mm[i];
    a = (a ^ mixed) + mm[(i + BlockSize / 2) & (BlockSize - 1)];
    const u32 y = mm[(x >> 2) & (BlockSize - 1)] + a + b;
    mm[i] = y;
    b = mm[(y >> 10) & (BlockSize - 1)] + x;
    s.results[r++] = b;
  };
  for (int i = 0; i < BlockSize; i += 4) {
    step(i, a << 13);
    step(i + 1, a >> 6);
    step(i + 2, a << 2);
    step(i + 3, a >> 16);
  }
  s.b = b;
  s.a = a;
}

// The published initialisation, the same for both word sizes: the golden ratio scrambled four
// times, then two passes, the seed (the results array) into the memory and the memory over
// itself, then one generation so that the first block is ready.
template <typename State, typename Mix, typename Generate>
void initialise(State& s, decltype(State::a) golden, Mix mix, Generate generate) {
  using Word = decltype(State::a);
  s.a = s.b = s.c = 0;
  Word w[8];
  for (Word& v : w) v = golden;
  for (int i = 0; i < 4; ++i) mix(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
  for (int pass = 0; pass < 2; ++pass) {
    const Word* source = pass == 0 ? s.results : s.memory;
    for (int i = 0; i < BlockSize; i += 8) {
      for (int j = 0; j < 8; ++j) w[j] += source[i + j];
      mix(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
      for (int j = 0; j < 8; ++j) s.memory[i + j] = w[j];
    }
  }
  generate(s);
  s.countdown = BlockSize;
}

// Results are handed out from the last word of a block down; a new block is made when the
// countdown was already at zero.
template <typename State, typename Generate>
auto draw(State& s, Generate generate) {
  if (s.countdown-- == 0) {
    generate(s);
    s.countdown = BlockSize - 1;
  }
  return s.results[s.countdown];
}

// ---- ISAAC-64 ----

inline void mix64(u64& a, u64& b, u64& c, u64& d, u64& e, u64& f, u64& g, u64& h) {
  a -= e; f ^= h >> 9;  h += a;
  b -= f; g ^= a << 9;  a += b;
  c -= g; h ^= b >> 23; b += c;
  d -= h; a ^= c << 15; c += d;
  e -= a; b ^= d >> 14; d += e;
  f -= b; c ^= e << 20; e += f;
  g -= c; d ^= f >> 17; f += g;
  h -= d; e ^= g << 14; g += h;
}

void generate64(Isaac64State& s) {
  u64 a = s.a;
  u64 b = s.b + (++s.c);
  u64* mm = s.memory;
  int r = 0;
  auto step = [&](int i, u64 mixed) {
    const u64 x = mm[i];
    a = mixed + mm[(i + BlockSize / 2) & (BlockSize - 1)];
    const u64 y = mm[(x >> 3) & (BlockSize - 1)] + a + b;
    mm[i] = y;
    b = mm[(y >> 11) & (BlockSize - 1)] + x;
    s.results[r++] = b;
  };
  for (int i = 0; i < BlockSize; i += 4) {
    step(i, ~(a ^ (a << 21)));
    step(i + 1, a ^ (a >> 5));
    step(i + 2, a ^ (a << 12));
    step(i + 3, a ^ (a >> 33));
  }
  s.b = b;
  s.a = a;
}

}  // namespace

void RandomPair::seedZero() { reseed(0); }

void RandomPair::reseed(u8 seed) {
  std::memset(&isaac, seed, sizeof isaac);
  std::memset(&isaac64, seed, sizeof isaac64);
  initialise(isaac, 0x9e3779b9u, mix32, generate32);
  initialise(isaac64, 0x9e3779b97f4a7c13ull, mix64, generate64);
}

u32 RandomPair::next32() { return draw(isaac, generate32); }

u64 RandomPair::next64() { return draw(isaac64, generate64); }

RandomPair& processRandomPair() {
  static RandomPair pair = [] {
    RandomPair p;
    p.seedZero();
    return p;
  }();
  return pair;
}

}  // namespace zem
