/*
 * Feeds a running engine input that is very long, malformed or sent in one burst, and checks that
 * it goes on answering. Each test finishes the handshake first, sends its bytes, then uses
 * "isready" or "quit" as a probe whose exact reply shows that the lines after the bad input were
 * still read.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/e2e/engine_process.h"
#include "tests/e2e/session_helpers.h"

namespace zem::e2e {
namespace {

// Bytes of every value but the line feed, from a fixed linear congruential sequence.
std::string Garbage(std::size_t size) {
  std::string bytes(size, ' ');
  unsigned state = 12345;
  for (char& b : bytes) {
    // Unsigned arithmetic wraps, so the bytes are the same in every run. The top eight bits are
    // taken because the low bits of such a sequence repeat soon. With 32 bits the first state is
    // 3554416254, which gives byte 211.
    state = state * 1103515245u + 12345u;
    b = char(state >> 24);
    if (b == '\n') b = 'x';
  }
  return bytes;
}

TEST(HostileInputTest, AMegabyteLineOfGarbageIsConsumed) {
  EngineProcess engine;
  ASSERT_TRUE(Handshake(engine));
  ASSERT_TRUE(engine.Send(Garbage(1 << 20)));
  ASSERT_TRUE(engine.Send("isready"));
  EXPECT_EQ(engine.ReadLine(), "readyok");
  engine.Send("quit");
  EXPECT_EQ(engine.ReadLine(), "bye");
  EXPECT_TRUE(engine.WaitForExit()->CleanExit());
}

TEST(HostileInputTest, ALineWithAZeroByteLosesNothingAfterIt) {
  EngineProcess engine;
  ASSERT_TRUE(Handshake(engine));
  // The length is given because a plain C string would end at the zero byte: 8 + 8 + 8 + 5 = 29.
  ASSERT_TRUE(engine.SendRaw(std::string("isready\nfoo\0bar\nisready\nquit\n", 29)));
  EXPECT_EQ(engine.ReadToEnd(), (std::vector<std::string>{"readyok", "readyok", "bye"}));
  EXPECT_TRUE(engine.WaitForExit()->CleanExit());
}

TEST(HostileInputTest, ABurstOfCommandsIsAnsweredInFull) {
  EngineProcess engine;
  ASSERT_TRUE(Handshake(engine));
  std::string burst;
  for (int i = 0; i < 2000; ++i) burst += i % 2 == 0 ? "isready\n" : "  IsReady \r\n";
  ASSERT_TRUE(engine.SendRaw(burst + "quit\n"));
  const std::vector<std::string> lines = engine.ReadToEnd();
  ASSERT_EQ(lines.size(), 2001u);
  for (std::size_t i = 0; i < 2000; ++i) ASSERT_EQ(lines[i], "readyok") << i;
  EXPECT_EQ(lines.back(), "bye");
}

TEST(HostileInputTest, InvalidUtf8NeverCrashes) {
  EngineProcess engine;
  ASSERT_TRUE(Handshake(engine));
  // The "isready" here shares its line with bad bytes and must get no "readyok", or that would be
  // read before the bookfiles message below.
  engine.SendRaw("\xFF\xFE\xFD\n\xC0\xAF isready\n\xE4\xB8\n\xF0\x9F\x98\n");
  engine.Send("setoption bookfiles /tmp/\xE4\xB8\xAD\xF0\x9F\x98\x80.dat");
  engine.Send("isready");
  // The file does not exist, and the engine says so in the name as it was given.
  EXPECT_EQ(engine.ReadLine(), "info string bookfiles: no readable file " +
                                   EngineSidePath("/tmp/\xE4\xB8\xAD\xF0\x9F\x98\x80.dat") +
                                   ": no book moves until it can be read");
  EXPECT_EQ(engine.ReadLine(), "readyok");
}

}  // namespace
}  // namespace zem::e2e
