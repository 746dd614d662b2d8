/*
 * Runs PollInput against a real UCCI channel and checks when it tells a search to stop. The
 * fixture joins the channel to two pipes, so one thread can write a command, poll and read back
 * the answer. A test then looks at the poll's result and at the flags left on the thread, the
 * search and the session. Where one poll has raised stopRequested and another follows, the test
 * clears it first, so that the second result stands on its own.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "board/tables.h"
#include "protocol/engine_session.h"
#include "protocol/ucci_reporter.h"

namespace zem {
namespace {

// The engine's UCCI channel reads what the test writes and writes what the test reads.
class PollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    buildTables();
    session = std::make_unique<EngineSession>();
    engine = &session->search;
    engine->shared.hashTable.ResizeHashTable(10);
    int toEngine[2];
    int fromEngine[2];
    ASSERT_EQ(pipe(toEngine), 0);
    ASSERT_EQ(pipe(fromEngine), 0);
    // The channel gets the read end of one pipe and the write end of the other; the test keeps the
    // opposite ends.
    ASSERT_TRUE(channel.Open(toEngine[0], fromEngine[1]));
    input = toEngine[1];
    output = fromEngine[0];
    reporter = std::make_unique<UcciReporter>(channel, *session);
    engine->events = reporter.get();
  }
  void TearDown() override {
    // The end-of-input test closes this end itself and sets it to -1, so the descriptor is not
    // closed twice.
    if (input >= 0) close(input);
    close(output);
  }
  void Send(const std::string& text) {
    ASSERT_EQ(write(input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // A single read, which waits while the pipe is empty: call it only after a poll that must have
  // answered.
  std::string Received() {
    char buffer[256];
    const ssize_t n = read(output, buffer, sizeof(buffer));
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
  }
  // False means that three polls asked for no stop, not that no line came: isready is answered and
  // still gives false.
  bool PollUntilLine() {
    // A line written into the pipe is there at once; a few polls allow for the read chunking.
    for (i32 i = 0; i < 3; ++i) {
      if (PollInput(engine->thread)) return true;
    }
    return false;
  }

  // Members are destroyed in reverse order, so the reporter goes before the channel and session it
  // was built on.
  std::unique_ptr<EngineSession> session;
  MainSearch* engine = nullptr;
  TextChannel channel;
  std::unique_ptr<UcciReporter> reporter;
  int input = -1;
  int output = -1;
};

TEST_F(PollTest, AnswersIsReadyAndGoesOn) {
  Send("isready\n");
  EXPECT_FALSE(PollUntilLine());
  EXPECT_EQ(Received(), "readyok\n");
  EXPECT_FALSE(engine->thread.stopRequested);
}

TEST_F(PollTest, StopAndQuitEndTheSearch) {
  Send("position startpos\nstop\n");
  EXPECT_TRUE(PollUntilLine());
  EXPECT_TRUE(engine->thread.stopRequested);
  EXPECT_FALSE(session->quitRequested);
  engine->thread.stopRequested = false;
  Send("quit\n");
  EXPECT_TRUE(PollUntilLine());
  EXPECT_TRUE(session->quitRequested);
}

TEST_F(PollTest, PonderhitTurnsPonderingIntoATimedSearchOrStopsIt) {
  engine->ponder = true;
  Send("ponderhit draw\n");
  EXPECT_FALSE(PollUntilLine());
  EXPECT_FALSE(engine->ponder);
  EXPECT_FALSE(engine->thread.stopRequested);
  engine->ponder = true;
  engine->stopOnPonderhit = true;
  Send("ponderhit\n");
  EXPECT_TRUE(PollUntilLine());
  EXPECT_TRUE(engine->thread.stopRequested);
}

TEST_F(PollTest, TheEndOfInputActsLikeQuit) {
  close(input);
  input = -1;
  EXPECT_TRUE(PollUntilLine());
  EXPECT_TRUE(session->quitRequested);
  engine->thread.stopRequested = false;
  EXPECT_TRUE(PollInput(engine->thread)) << "and keeps doing so";
}

TEST_F(PollTest, BatchModeReadsNothingButLimitsStillApply) {
  session->batch = true;
  Send("stop\n");
  EXPECT_FALSE(PollUntilLine());
  engine->shared.limits.mode = ModeNodes;
  // The two node counts are added: 60 + 40 = 100 just reaches the limit and goes on, 60 + 41 = 101
  // stops.
  engine->shared.limits.nodeLimit = 100;
  engine->thread.mainNodes = 60;
  engine->thread.quiescenceNodes = 40;
  EXPECT_FALSE(PollInput(engine->thread));
  engine->thread.quiescenceNodes = 41;
  EXPECT_TRUE(PollInput(engine->thread));
  EXPECT_TRUE(engine->thread.stopRequested);
}

TEST_F(PollTest, TheHardClockLimitHoldsExceptWhilePondering) {
  engine->shared.limits.mode = ModeClock;
  engine->shared.limits.timeHardLimit = 0;
  engine->shared.timer.Restart();
  // Three milliseconds put the clock past a limit of 0, so the ponder flag alone decides the two
  // polls.
  usleep(3000);
  engine->ponder = true;
  EXPECT_FALSE(PollInput(engine->thread));
  engine->ponder = false;
  EXPECT_TRUE(PollInput(engine->thread));
}

}  // namespace
}  // namespace zem
