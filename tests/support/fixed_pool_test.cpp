#include "support/fixed_pool.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

#include "support/wide_string.h"

namespace zem {
namespace {

TEST(FixedPoolTest, ElementsComeFromBlocksThatOnlyAccumulate) {
  MxFixedPool pool(72, 512);
  std::vector<void*> taken;
  for (int i = 0; i < 513; ++i) taken.push_back(pool.Take());
  EXPECT_EQ(pool.BlockCount(), 2);
  for (void* element : taken) pool.GiveBack(element);
  EXPECT_EQ(pool.BlockCount(), 2);  // nothing goes back to the heap before the pool dies
  for (int i = 0; i < 513; ++i) taken[std::size_t(i)] = pool.Take();
  EXPECT_EQ(pool.BlockCount(), 2);
  for (void* element : taken) pool.GiveBack(element);
}

TEST(FixedPoolTest, ElementsOfANewBlockAreHandedOutInAddressOrder) {
  MxFixedPool pool(36, 4);
  auto* first = static_cast<unsigned char*>(pool.Take());
  auto* second = static_cast<unsigned char*>(pool.Take());
  EXPECT_EQ(second - first, 36);
  pool.GiveBack(second);
  EXPECT_EQ(pool.Take(), second);  // the free list is last in, first out
  pool.GiveBack(second);
  pool.GiveBack(first);
}

TEST(FixedPoolTest, SmallRequestsAreWidened) {
  const MxFixedPool pool(1, 1);
  EXPECT_EQ(pool.ElementSize(), static_cast<i32>(sizeof(void*)));
  EXPECT_EQ(pool.ElementsPerBlock(), 64);
}

// A free element keeps the link to the next one in its first bytes; an element smaller than the
// link would have it written past its block (the sanitizer build reports that).
TEST(FixedPoolTest, ElementsOfEverySmallSizeHoldTheirLinkInsideTheBlock) {
  for (i32 size = 1; size <= 9; ++size) {
    SCOPED_TRACE(size);
    MxFixedPool pool(size, 3);
    ASSERT_GE(pool.ElementSize(), static_cast<i32>(sizeof(void*)));
    std::vector<unsigned char*> taken;
    for (int i = 0; i < 7; ++i) {  // three blocks, the last one partly used
      auto* element = static_cast<unsigned char*>(pool.Take());
      std::memset(element, 0xA5, static_cast<std::size_t>(size));
      taken.push_back(element);
    }
    EXPECT_EQ(pool.BlockCount(), 3);
    for (unsigned char* element : taken) pool.GiveBack(element);
    for (unsigned char*& element : taken) element = static_cast<unsigned char*>(pool.Take());
    for (unsigned char* element : taken) pool.GiveBack(element);
  }
}

TEST(FixedPoolTest, PoolSizesPerClass) {
  struct Case {
    i32 wideBytes, byteBytes, perBlock;
  };
  const Case cases[PooledClassCount] = {
      {72, 36, 512}, {136, 68, 256}, {264, 132, 128}, {520, 260, 64}, {1032, 516, 32}};
  for (i32 c = 0; c < PooledClassCount; ++c) {
    EXPECT_EQ(PoolFor(2, c).ElementSize(), cases[c].wideBytes);
    EXPECT_EQ(PoolFor(1, c).ElementSize(), cases[c].byteBytes);
    EXPECT_EQ(PoolFor(2, c).ElementsPerBlock(), cases[c].perBlock);
    EXPECT_EQ(PoolFor(1, c).ElementsPerBlock(), cases[c].perBlock);
  }
}

TEST(FixedPoolTest, AStringMovingUpAClassGivesItsElementBack) {
  MxStringW growing;
  const char16_t* small = growing.Text();
  growing.Append(u"0123456789012345678901234567890123456789");  // 40 characters
  EXPECT_EQ(growing.Capacity(), 64);
  const MxStringW next;
  EXPECT_EQ(next.Text(), small);  // the freed 32-class element is the next one handed out
}

TEST(FixedPoolTest, LargeStringsBypassThePools) {
  { MxStringW warm; }  // a free 32-class element, so the string's first block adds no pool block
  i32 before[PooledClassCount];
  for (i32 c = 0; c < PooledClassCount; ++c) before[c] = PoolFor(2, c).BlockCount();
  MxStringW large;
  large.Fill(u'x', 600);
  EXPECT_EQ(large.Capacity(), 1024);
  for (i32 c = 0; c < PooledClassCount; ++c) EXPECT_EQ(PoolFor(2, c).BlockCount(), before[c]);
}

}  // namespace
}  // namespace zem
