// What the search does with the lines the controller sends while it runs.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/search/driver_test_engine.h"

namespace zem::testing {
namespace {

std::string LastLine(const std::vector<std::string>& lines) { return lines.empty() ? "" : lines.back(); }

bool IsLegalHere(Position& position, const std::string& bestLine) {
  const std::vector<std::string> w = Words(bestLine);
  if (w.size() < 2 || w[0] != "bestmove") return false;
  const Move m = textToMove(w[1]);
  if (m == NoMove || !position.isValidMove(m) || !position.makeMove(m)) return false;
  position.unmakeMove();
  return true;
}

TEST(DriverInput, StopEndsAnInfiniteSearchWithItsBestMove) {
  DriverEngine d;
  d.Load(StartFen);
  d.Send("stop");
  d.GoInfinite();
  const std::vector<std::string> lines = d.Lines();
  EXPECT_TRUE(IsLegalHere(d.engine->thread.position, LastLine(lines))) << LastLine(lines);
  EXPECT_TRUE(d.engine->thread.stopRequested);
  EXPECT_FALSE(d.session->quitRequested);
  EXPECT_LT(d.engine->thread.iterationDepth, MaxDepth);
}

TEST(DriverInput, QuitEndsTheSearchAndAsksTheLoopToLeave) {
  DriverEngine d;
  d.Load(StartFen);
  d.Send("quit");
  d.GoInfinite();
  const std::vector<std::string> lines = d.Lines();
  EXPECT_TRUE(IsLegalHere(d.engine->thread.position, LastLine(lines))) << LastLine(lines);
  EXPECT_TRUE(d.session->quitRequested);
}

TEST(DriverInput, IsReadyIsAnsweredAndOtherLinesAreDropped) {
  DriverEngine d;
  d.Load(StartFen);
  d.Send("isready");
  d.Send("position startpos moves h2e2");
  d.Send("setoption usebook true");
  d.Send("  setoption  knowledge medium");
  d.Send("banmoves h2e2");
  d.Send("go depth 3");
  d.Send("ucci");
  d.Send("no such command");
  d.Send("stop");
  d.GoInfinite();
  const std::vector<std::string> lines = d.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "readyok"), 1);
  EXPECT_TRUE(StartsWith(lines.back(), "bestmove "));
  // The position, options, bans and go sent during the search are not applied, and each says
  // so; lines that would change nothing anyway pass without a word.
  EXPECT_EQ(d.engine->thread.position.historyCount, 1u);
  EXPECT_FALSE(d.engine->shared.settings.useBook);
  EXPECT_EQ(d.engine->shared.settings.knowledgeLevel, KnowledgeLarge);
  EXPECT_TRUE(d.engine->shared.bannedMoves.empty());
  std::vector<std::string> notes;
  for (const std::string& line : lines) {
    if (StartsWith(line, "info string ")) notes.push_back(line);
  }
  const std::string ignored = ": ignored, a search is running; send it again after bestmove";
  EXPECT_EQ(notes,
            (std::vector<std::string>{"info string position" + ignored, "info string setoption usebook" + ignored,
                                      "info string setoption knowledge" + ignored, "info string banmoves" + ignored,
                                      "info string go" + ignored}));
}

// The first poll comes at the first main node that reaches it once the count is a multiple of
// pollMask + 1: within the second interval even when the node of the multiple was settled
// before it got there.
TEST(DriverInput, PollIntervalFollowsTheMask) {
  for (u32 mask : {63u, 255u, 1023u, 4095u}) {
    DriverEngine d;
    d.Load(StartFen);
    d.engine->shared.limits.pollMask = mask;
    d.Send("stop");
    d.GoInfinite();
    EXPECT_GE(d.engine->thread.mainNodes, mask + 1u) << mask;
    EXPECT_LT(d.engine->thread.mainNodes, 2u * (mask + 1)) << mask;
  }
}

TEST(DriverInput, BatchReadsNoInputDuringTheSearch) {
  DriverEngine d;
  d.Load(StartFen);
  d.session->batch = true;
  d.Send("stop");
  d.GoDepth(4);
  EXPECT_FALSE(d.engine->thread.stopRequested);
  EXPECT_EQ(d.engine->thread.iterationDepth, 4);
}

// The end of a command file in batch mode: a search with its own limits ends by them, and only
// an infinite one, which nothing else would end, stops at it.
TEST(DriverInput, BatchSearchesEndByTheirOwnLimitsAtTheEndOfInput) {
  for (const bool infinite : {false, true}) {
    SCOPED_TRACE(infinite ? "go infinite" : "go depth 5");
    DriverEngine d;
    d.Load(StartFen);
    d.session->batch = true;
    d.CloseInput();
    if (infinite) {
      d.GoInfinite();
    } else {
      d.GoDepth(5);
    }
    EXPECT_EQ(d.engine->thread.stopRequested, infinite);
    if (!infinite) {
      EXPECT_EQ(d.engine->thread.iterationDepth, 5);
    }
    EXPECT_TRUE(IsLegalHere(d.engine->thread.position, LastLine(d.Lines())));
  }
}

TEST(DriverInput, PonderhitBeforeTheTargetTurnsIntoAClockSearch) {
  DriverEngine d;
  d.Load(StartFen);
  // Far from the target at the first poll; the hard limit ends the search after ponderhit.
  d.SetClock(1, 1000, 300, true);
  d.Send("ponderhit draw");
  d.Run();
  EXPECT_FALSE(d.engine->ponder);
  EXPECT_FALSE(d.engine->stopOnPonderhit);
  const std::string last = LastLine(d.Lines());
  EXPECT_TRUE(IsLegalHere(d.engine->thread.position, last)) << last;
}

// While pondering the clock only arms the stop, under the classical rule and the adaptive one
// alike; the ponderhit that comes after the target has passed ends the search at once.
TEST(DriverInput, PonderhitAfterTheTargetStopsAtOnce) {
  for (const bool adaptive : {false, true}) {
    SCOPED_TRACE(adaptive ? "adaptive clock" : "classical clock");
    DriverEngine d;
    d.Load(StartFen);
    d.SetClock(1, 2, 20, true);
    d.engine->shared.limits.adaptiveClock = adaptive;
    std::thread controller([&d] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      d.Send("ponderhit");
    });
    d.Run();
    controller.join();
    EXPECT_TRUE(d.engine->stopOnPonderhit);
    EXPECT_TRUE(d.engine->thread.stopRequested);
    EXPECT_TRUE(IsLegalHere(d.engine->thread.position, LastLine(d.Lines())));
  }
}

TEST(DriverInput, EndOfInputActsLikeQuit) {
  DriverEngine d;
  d.Load(StartFen);
  d.CloseInput();
  d.GoInfinite();
  EXPECT_TRUE(d.session->quitRequested);
  EXPECT_TRUE(IsLegalHere(d.engine->thread.position, LastLine(d.Lines())));
}

}  // namespace
}  // namespace zem::testing
