/*
 * Tests how a running search reacts to input and limits when it calls PollInput. Two pipes join
 * the test to the engine's channel: Send writes command lines into one, and Received reads the
 * replies from the other. PollUntilLine then polls a few times, and the tests check its answer
 * together with the stop, quit and ponder flags.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "search_fixture.h"

namespace zem {
namespace {

// The engine's channel reads what the test writes and writes what the test reads.
class PollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = testing::MakeEngine(10);
    // In a pipe, index 0 is the end to read and index 1 the end to write.
    int toEngine[2];
    int fromEngine[2];
    ASSERT_EQ(pipe(toEngine), 0);
    ASSERT_EQ(pipe(fromEngine), 0);
    ASSERT_TRUE(channel.Open(toEngine[0], fromEngine[1]));
    input = toEngine[1];
    output = fromEngine[0];
    engine->channel = &channel;
  }
  void TearDown() override {
    // A test that has closed input itself sets it to -1, so that it is not closed twice.
    if (input >= 0) close(input);
    close(output);
  }
  void Send(const std::string& text) { ASSERT_EQ(write(input, text.data(), text.size()), static_cast<ssize_t>(text.size())); }
  std::string Received() {
    char buffer[256];
    // This waits while the pipe is empty, so it may be called only when a reply is due.
    const ssize_t n = read(output, buffer, sizeof(buffer));
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
  }
  bool PollUntilLine() {
    // A line written into the pipe is there at once; a few polls allow for the read chunking.
    for (i32 i = 0; i < 3; ++i) {
      if (PollInput(*engine)) return true;
    }
    return false;
  }

  std::unique_ptr<Engine> engine;
  TextChannel channel;
  int input = -1;
  int output = -1;
};

TEST_F(PollTest, AnswersIsReadyAndGoesOn) {
  Send("isready\n");
  EXPECT_FALSE(PollUntilLine());
  EXPECT_EQ(Received(), "readyok\n");
  EXPECT_FALSE(engine->stopRequested);
}

TEST_F(PollTest, StopAndQuitEndTheSearch) {
  // The position line ahead of stop must be passed over without ending the search or hiding the
  // stop.
  Send("position startpos\nstop\n");
  EXPECT_TRUE(PollUntilLine());
  EXPECT_TRUE(engine->stopRequested);
  EXPECT_FALSE(engine->settings.quitRequested);
  // The flag stays set once raised, so it is cleared to let quit show its own effect.
  engine->stopRequested = 0;
  Send("quit\n");
  EXPECT_TRUE(PollUntilLine());
  EXPECT_TRUE(engine->settings.quitRequested);
}

TEST_F(PollTest, PonderhitTurnsPonderingIntoATimedSearchOrStopsIt) {
  engine->settings.ponder = true;
  Send("ponderhit draw\n");
  EXPECT_FALSE(PollUntilLine());
  EXPECT_FALSE(engine->settings.ponder);
  EXPECT_TRUE(engine->settings.drawOffered);
  engine->settings.ponder = true;
  engine->stopOnPonderhit = 1;
  Send("ponderhit\n");
  EXPECT_TRUE(PollUntilLine());
  EXPECT_TRUE(engine->stopRequested);
}

TEST_F(PollTest, TheEndOfInputActsLikeQuit) {
  close(input);
  input = -1;
  EXPECT_TRUE(PollUntilLine());
  EXPECT_TRUE(engine->settings.quitRequested);
  engine->stopRequested = 0;
  EXPECT_TRUE(PollInput(*engine)) << "and keeps doing so";
}

TEST_F(PollTest, BatchModeReadsNothingButLimitsStillApply) {
  engine->settings.batch = true;
  Send("stop\n");
  EXPECT_FALSE(PollUntilLine());
  engine->limits.mode = ModeNodes;
  engine->limits.nodeLimit = 100;
  engine->mainNodes = 60;
  // 60 + 40 = 100 only reaches the limit and the search goes on; 101 nodes exceed it.
  engine->quiescenceNodes = 40;
  EXPECT_FALSE(PollInput(*engine));
  engine->quiescenceNodes = 41;
  EXPECT_TRUE(PollInput(*engine));
  EXPECT_TRUE(engine->stopRequested);
}

TEST_F(PollTest, TheHardClockLimitHoldsExceptWhilePondering) {
  engine->limits.mode = ModeClock;
  engine->limits.timeHardLimit = 0;
  engine->timer.Restart();
  // Three milliseconds put the clock past the limit of 0.
  usleep(3000);
  engine->settings.ponder = true;
  EXPECT_FALSE(PollInput(*engine));
  engine->settings.ponder = false;
  EXPECT_TRUE(PollInput(*engine));
}

}  // namespace
}  // namespace zem
