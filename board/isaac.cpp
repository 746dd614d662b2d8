#include "board/isaac.h"

#include <cstring>

namespace zem {

namespace {

constexpr i32 BlockSize = 256;

// The scrambling mixes of the initialisation, one per word size.
inline void mix32(u32& a, u32& b, u32& c, u32& d, u32& e, u32& f, u32& g, u32& h) {
  a ^= b << 11;
  d += a;
  b += c;
  b ^= c >> 2;
  e += b;
  c += d;
  c ^= d << 8;
  f += c;
  d += e;
  d ^= e >> 16;
  g += d;
  e += f;
  e ^= f << 10;
  h += e;
  f += g;
  f ^= g >> 4;
  a += f;
  g += h;
  g ^= h << 8;
  b += g;
  h += a;
  h ^= a >> 9;
  c += h;
  a += b;
}

inline void mix64(u64& a, u64& b, u64& c, u64& d, u64& e, u64& f, u64& g, u64& h) {
  a -= e;
  f ^= h >> 9;
  h += a;
  b -= f;
  g ^= a << 9;
  a += b;
  c -= g;
  h ^= b >> 23;
  b += c;
  d -= h;
  a ^= c << 15;
  c += d;
  e -= a;
  b ^= d >> 14;
  d += e;
  f -= b;
  c ^= e << 20;
  e += f;
  g -= c;
  d ^= f >> 17;
  f += g;
  h -= d;
  e ^= g << 14;
  g += h;
}

// The published generation routine for both word sizes: each word of the memory is renewed
// from the word half a block away and from memory words picked by its own bits, with the
// accumulator scrambled by four alternating shift steps. mixStep(a, k) is step k's scramble.
template <typename State, typename MixStep>
void generate(State& s, MixStep mixStep) {
  using Word = decltype(State::a);
  constexpr i32 byteShift = sizeof(Word) == 4 ? 2 : 3;  // memory words are picked by byte offset
  Word a = s.a;
  Word b = s.b + (++s.c);
  Word* mm = s.memory;
  for (i32 i = 0; i < BlockSize; ++i) {
    const Word x = mm[i];
    a = mixStep(a, i & 3) + mm[(i + BlockSize / 2) & (BlockSize - 1)];
    const Word y = mm[(x >> byteShift) & (BlockSize - 1)] + a + b;
    mm[i] = y;
    b = mm[(y >> (byteShift + 8)) & (BlockSize - 1)] + x;
    s.results[i] = b;
  }
  s.b = b;
  s.a = a;
}

void generate32(IsaacState& s) {
  generate(s, [](u32 a, i32 k) {
    switch (k) {
      case 0:
        return a ^ (a << 13);
      case 1:
        return a ^ (a >> 6);
      case 2:
        return a ^ (a << 2);
      default:
        return a ^ (a >> 16);
    }
  });
}

void generate64(Isaac64State& s) {
  generate(s, [](u64 a, i32 k) {
    switch (k) {
      case 0:
        return ~(a ^ (a << 21));
      case 1:
        return a ^ (a >> 5);
      case 2:
        return a ^ (a << 12);
      default:
        return a ^ (a >> 33);
    }
  });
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
  for (i32 i = 0; i < 4; ++i) mix(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
  for (i32 pass = 0; pass < 2; ++pass) {
    const Word* source = pass == 0 ? s.results : s.memory;
    for (i32 i = 0; i < BlockSize; i += 8) {
      for (i32 j = 0; j < 8; ++j) w[j] += source[i + j];
      mix(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
      for (i32 j = 0; j < 8; ++j) s.memory[i + j] = w[j];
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
