#include "support/zeroed_memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace zem {
namespace {

// Small and large blocks, on and off page boundaries, on one thread and on several whose shares
// meet on huge-page boundaries: every byte inside is zero afterwards and the bytes around the
// block are left alone (the pages at its ends hold other data).
TEST(ZeroedMemoryTest, ClearsExactlyTheBlock) {
  struct Case {
    std::size_t offset, bytes;
    unsigned threads;
  };
  const std::size_t mb = std::size_t{1} << 20;
  const Case cases[] = {{0, 0, 1},
                        {3, 1, 1},
                        {0, 4096, 1},
                        {17, 100000, 1},
                        {0, 2 * mb, 1},
                        {1, 2 * mb, 1},
                        {4095, 3 * mb + 5, 1},
                        {4096, 4 * mb, 1},
                        {1, 65 * mb, 2},
                        {5, 130 * mb + 3, 3},
                        {4096, 200 * mb, 16},
                        {3, 1, 16}};
  const std::size_t guard = 8192;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << "+" << c.bytes << " on " << c.threads);
    std::vector<unsigned char> buffer(c.offset + c.bytes + guard, 0xA5);
    MxZeroMemory(buffer.data() + c.offset, c.bytes, c.threads);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < buffer.size(); ++i) {
      const bool inside = i >= c.offset && i < c.offset + c.bytes;
      wrong += buffer[i] != (inside ? 0 : 0xA5);
    }
    EXPECT_EQ(wrong, 0u);
    // The block is usable afterwards.
    if (c.bytes > 0) {
      buffer[c.offset + c.bytes / 2] = 7;
      EXPECT_EQ(buffer[c.offset + c.bytes / 2], 7);
    }
  }
}

}  // namespace
}  // namespace zem
