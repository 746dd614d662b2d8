#include "board/isaac.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zem {
namespace {

std::unique_ptr<RandomPair> zeroSeeded() {
  auto pair = std::make_unique<RandomPair>();
  pair->seedZero();
  return pair;
}

// The published reference output of a zero-seeded generator is the block generated after
// initialisation, which the countdown hands out as draws 257..512, last word first.
TEST(Isaac, ZeroSeedReproducesThePublishedReferenceOutput) {
  auto pair = zeroSeeded();
  std::vector<u32> draws(512);
  for (u32& v : draws) v = pair->next32();
  const u32 reference[8] = {0xf650e4c8, 0xe448e96d, 0x98db2fb4, 0xf5fad54f,
                            0x433f1afb, 0xedec154a, 0xd8370487, 0x46ca4f9a};
  for (int j = 0; j < 8; ++j) EXPECT_EQ(draws[511 - j], reference[j]) << j;
}

TEST(Isaac64, ZeroSeedReproducesTheReferenceOutput) {
  auto pair = zeroSeeded();
  std::vector<u64> draws(1024);
  for (u64& v : draws) v = pair->next64();
  // The first block, read from its last word down, starts the Zobrist values.
  EXPECT_EQ(draws[0], 0x9D39247E33776D41ull);
  EXPECT_EQ(draws[1], 0x2AF7398005AAA5C7ull);
  EXPECT_EQ(draws[2], 0x44DB015024623547ull);
  EXPECT_EQ(draws[3], 0x9C15F73E62A76AE2ull);
  // The block generated after initialisation (the reference output, words 0 to 3).
  EXPECT_EQ(draws[511], 0x12a8f216af9418c2ull);
  EXPECT_EQ(draws[510], 0xd4490ad526f14431ull);
  EXPECT_EQ(draws[509], 0xb49c3b3995091a36ull);
  EXPECT_EQ(draws[508], 0x5b45e522e4b1b4efull);
  // Deep into the fourth block.
  EXPECT_EQ(draws[780], 0xF8D626AAAF278509ull);
}

TEST(Isaac, FirstDrawIsTheLastWordOfTheFirstBlock) {
  auto pair = zeroSeeded();
  EXPECT_EQ(pair->isaac.countdown, 256u);
  EXPECT_EQ(pair->isaac64.countdown, 256u);
  const u32 last = pair->isaac.results[255];
  const u64 last64 = pair->isaac64.results[255];
  EXPECT_EQ(pair->next32(), last);
  EXPECT_EQ(pair->next64(), last64);
}

TEST(Isaac, The257thDrawStartsANewBlock) {
  auto pair = zeroSeeded();
  for (int i = 0; i < 256; ++i) pair->next32();
  const u32 firstBlockLast = pair->isaac.results[255];
  const u32 v = pair->next32();
  EXPECT_EQ(pair->isaac.countdown, 255u);
  EXPECT_EQ(v, pair->isaac.results[255]);
  EXPECT_NE(v, firstBlockLast);
}

TEST(Isaac, ReseedIsDeterministicAndDependsOnTheByte) {
  auto a = std::make_unique<RandomPair>();
  auto b = std::make_unique<RandomPair>();
  auto c = std::make_unique<RandomPair>();
  a->reseed(0x5a);
  b->reseed(0x5a);
  c->reseed(0x5b);
  bool differs = false;
  for (int i = 0; i < 600; ++i) {
    const u32 x = a->next32();
    EXPECT_EQ(x, b->next32());
    const u64 y = a->next64();
    EXPECT_EQ(y, b->next64());
    differs |= x != c->next32();
    c->next64();
  }
  EXPECT_TRUE(differs);
}

TEST(Isaac, ReseedWithZeroIsTheZeroSeed) {
  auto pair = zeroSeeded();
  auto reseeded = std::make_unique<RandomPair>();
  reseeded->reseed(0);
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(pair->next32(), reseeded->next32());
    EXPECT_EQ(pair->next64(), reseeded->next64());
  }
}

}  // namespace
}  // namespace zem
