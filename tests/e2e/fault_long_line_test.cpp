// A controller that never sends a line feed must not make the engine's input grow without
// bound: a line longer than the channel's limit is dropped whole, and the lines after it are
// read as usual.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "protocol/text_channel.h"
#include "tests/fuzz/channel_pipes.h"
#include "tests/e2e/engine_process.h"
#include "tests/e2e/session_helpers.h"

namespace zem::e2e {
namespace {

constexpr std::size_t Limit = std::size_t(TextChannel::MaxLineLength);

// A channel over two pipes, fed from a thread so that input larger than a pipe can be sent.
class LongLineTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pipes.Open()); }
  void TearDown() override {
    if (writer.joinable()) writer.join();
  }

  // Writes the bytes from a thread, then closes the input when endInput is set.
  void Feed(std::string bytes, bool endInput) {
    writer = std::thread([this, bytes = std::move(bytes), endInput] {
      std::size_t done = 0;
      while (done < bytes.size()) {
        const ssize_t n = ::write(pipes.feed, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += std::size_t(n);
      }
      if (endInput) pipes.CloseFeed();
    });
  }

  // Every line until the closing "quit" (included).
  std::vector<std::string> LinesToEnd() {
    std::vector<std::string> lines;
    MxStringW line;
    while (!channel.AtEnd()) {
      if (channel.ReadLine(line)) {
        if (line.Length() > 64) {
          lines.push_back(std::to_string(line.Length()));
          lines.back().append(" characters");
        } else {
          lines.push_back(line.ToUtf8());
        }
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return lines;
  }

  fuzz::ChannelPipes pipes;
  TextChannel& channel = pipes.channel;
  std::thread writer;
};

TEST_F(LongLineTest, ALineAtTheLimitIsKeptAndOneBeyondIsDropped) {
  const std::string atLimit(Limit, 'a');
  const std::string beyond(Limit + 1, 'b');
  Feed("isready\n" + atLimit + "\r\n" + beyond + "\r\nstop\n" + beyond + "\n", true);
  EXPECT_EQ(LinesToEnd(), (std::vector<std::string>{"isready", "1048576 characters", "stop", "quit"}));
}

TEST_F(LongLineTest, AnEndlessLineIsDroppedUpToItsLineFeed) {
  // Three times the limit arrives in many reads before its line feed does.
  Feed("isready\n" + std::string(3 * Limit, 'x') + "\nisready\n", true);
  EXPECT_EQ(LinesToEnd(), (std::vector<std::string>{"isready", "isready", "quit"}));
}

TEST_F(LongLineTest, AnOverlongLastLineWithoutLineFeedIsDropped) {
  Feed("isready\n" + std::string(Limit + 2, 'y'), true);
  EXPECT_EQ(LinesToEnd(), (std::vector<std::string>{"isready", "quit"}));
}

// The resident memory of a process, in kilobytes.
long ResidentKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string word;
  while (status >> word) {
    if (word == "VmRSS:") {
      long kb = 0;
      status >> kb;
      return kb;
    }
  }
  return -1;
}

TEST(LongLineEngineTest, AControllerThatNeverEndsItsLineDoesNotGrowTheEngine) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer keeps freed blocks in quarantine, which says nothing about the input buffer.
  GTEST_SKIP() << "memory is measured in the plain build";
#endif
  EngineProcess engine;
  ASSERT_TRUE(Handshake(engine));
  engine.Send("isready");
  ASSERT_EQ(engine.ReadLine(), "readyok");
  const long before = ResidentKilobytes(engine.Pid());
  ASSERT_GT(before, 0);
  // 6 MB without a line feed would be 12 MB of pending text if it were all kept.
  const std::string block(1 << 20, 'z');
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(engine.SendRaw(block));
  ASSERT_TRUE(engine.Send("\nisready"));
  EXPECT_EQ(engine.ReadLine(), "readyok");
  const long growth = ResidentKilobytes(engine.Pid()) - before;
  EXPECT_LT(growth, 6 * 1024) << "resident memory grew by " << growth << " KB";
  engine.Send("quit");
  EXPECT_EQ(engine.ReadLine(), "bye");
  EXPECT_TRUE(engine.WaitForExit()->CleanExit());
}

}  // namespace
}  // namespace zem::e2e
