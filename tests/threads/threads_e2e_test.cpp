// Several search threads through the real binary: the option, and a session's searches, stops,
// ponder hits, quit and end of input as with one thread.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "search/thread_pool.h"
#include "tests/e2e/limited_engine.h"
#include "tests/e2e/uci_game.h"

namespace zem::e2e {
namespace {

using Lines = std::vector<std::string>;

// Reads the move from the last line of a search's output. No value, no lines, or a last line that
// is not "bestmove" with a word after it all give an empty string, so callers have a single result
// to check. "bestmove h2e2 ponder h9g7" gives "h2e2".
std::string BestMoveOf(const std::optional<Lines>& lines) {
  if (!lines || lines->empty()) return "";
  const Lines w = SplitWords(lines->back());
  return w.size() >= 2 && w[0] == "bestmove" ? w[1] : "";
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The book is turned off so that moves come from a search by the threads under test. Neither
// option's reply is awaited, and a null result means the engine did not start, so callers assert
// on it first.
std::unique_ptr<EngineProcess> ThreadedEngine(int threads) {
  auto engine = StartedEngine();
  if (engine == nullptr) return nullptr;
  engine->Send("setoption usebook false");
  engine->Send("setoption threads " + std::to_string(threads));
  return engine;
}

TEST(ThreadsE2eTest, TheOptionIsAnnouncedAndAccepted) {
  EngineProcess engine;
  ASSERT_TRUE(engine.Send("ucci"));
  const auto lines = engine.ReadUntil("ucciok");
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(*lines, HandshakeLines());
  engine.Send("setoption threads 4");
  engine.Send("isready");
  // The option must be taken silently: anything printed in answer to it would be read here in
  // place of "readyok".
  EXPECT_EQ(engine.ReadLine(), "readyok");
}

TEST(ThreadsE2eTest, ASessionChangesTheThreadCountBetweenSearches) {
  auto engine = ThreadedEngine(4);
  ASSERT_NE(engine, nullptr);
  Referee referee;
  // The first count repeats the one already set; after it the count falls to 1, rises to 3 and
  // falls to 2, with a finished search between changes.
  for (const char* threads : {"4", "1", "3", "2"}) {
    engine->Send(std::string("setoption threads ") + threads);
    engine->Send(referee.PositionCommand());
    engine->Send("go depth 5");
    const std::string move = BestMoveOf(ReadSearch(*engine));
    ASSERT_TRUE(referee.Play(move)) << threads << ": " << move;
  }
}

TEST(ThreadsE2eTest, StopEndsAnInfiniteSearch) {
  auto engine = ThreadedEngine(4);
  ASSERT_NE(engine, nullptr);
  Referee referee;
  // Repeated because a stopped search must also leave the threads fit to start the next one.
  for (int round = 0; round < 3; ++round) {
    engine->Send(referee.PositionCommand());
    engine->Send("go infinite");
    // Gives the search time to get under way, so that the stop meets running threads.
    Pause(200);
    engine->Send("stop");
    const std::string move = BestMoveOf(ReadSearch(*engine));
    ASSERT_TRUE(referee.Play(move)) << round << ": " << move;
  }
  engine->Send("isready");
  // The very next line has to be "readyok": a second bestmove or late output from a search thread
  // would show up here.
  EXPECT_EQ(engine->ReadLine(), "readyok");
}

TEST(ThreadsE2eTest, PonderhitTurnsThePonderSearchIntoATimedOne) {
  auto engine = ThreadedEngine(4);
  ASSERT_NE(engine, nullptr);
  Referee referee;
  ASSERT_TRUE(referee.Play("h2e2"));
  engine->Send(referee.PositionCommand());
  engine->Send("go ponder time 2000 increment 0");
  Pause(200);
  engine->Send("ponderhit");
  EXPECT_TRUE(referee.IsLegal(BestMoveOf(ReadSearch(*engine))));
}

TEST(ThreadsE2eTest, QuitAndEndOfInputEndAnInfiniteSearch) {
  // Each pass ends its process, so each needs a new engine.
  for (bool hangUp : {false, true}) {
    auto engine = ThreadedEngine(4);
    ASSERT_NE(engine, nullptr);
    engine->Send("position startpos moves b2e2");
    engine->Send("go infinite");
    Pause(200);
    if (hangUp) {
      engine->CloseInput();
    } else {
      engine->Send("quit");
    }
    const Lines rest = engine->ReadToEnd();
    // The answer and "bye" make two lines. The check also keeps back() and end() - 1 below valid.
    ASSERT_GE(rest.size(), 2u) << hangUp;
    EXPECT_EQ(rest.back(), "bye") << hangUp;
    Referee referee;
    ASSERT_TRUE(referee.Play("b2e2"));
    // Drops the closing "bye", so that the bestmove is the last line, where BestMoveOf looks for
    // it. The referee has played b2e2 too, so it judges from the position that was searched.
    EXPECT_TRUE(referee.IsLegal(BestMoveOf(Lines(rest.begin(), rest.end() - 1)))) << hangUp;
    const auto status = engine->WaitForExit();
    ASSERT_TRUE(status.has_value()) << hangUp;
    EXPECT_TRUE(status->CleanExit()) << hangUp;
  }
}

// Under an address-space limit only a few thread stacks fit; asked for every hardware thread, the
// engine starts what it can and plays with those.
TEST(ThreadsE2eTest, ThreadsThatCannotBeStartedAreDoneWithout) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#else
  // Measured on a running engine of the same build, so the limit follows the size of the program.
  // The inner scope releases that engine before the limited one starts.
  long baseline = 0;
  {
    auto engine = StartedEngine();
    ASSERT_NE(engine, nullptr);
    baseline = VirtualKilobytes(engine->Pid());
    ASSERT_GT(baseline, 0);
  }
  // Room for the start-up check beside the table (32 MB) and a few 8 MB thread stacks.
  LimitedEngineScript script(baseline + 40 * 1024);
  ASSERT_FALSE(script.path.empty());
  EngineLaunch launch;
  launch.binary = script.path;
  auto engine = StartedEngine(launch);
  ASSERT_NE(engine, nullptr);
  engine->Send("setoption usebook false");
  engine->Send("setoption threads " + std::to_string(HardwareThreads()));
  Referee referee;
  // The second round shows that the threads which did start can be used again.
  for (int round = 0; round < 2; ++round) {
    engine->Send(referee.PositionCommand());
    engine->Send("go depth 5");
    const std::string move = BestMoveOf(ReadSearch(*engine));
    ASSERT_TRUE(referee.Play(move)) << round << ": " << move;
  }
  engine->Send("quit");
  // Nothing but "bye" may remain, so no search output may follow the last bestmove that was read.
  EXPECT_EQ(engine->ReadToEnd(), Lines{"bye"});
  const auto status = engine->WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->CleanExit()) << "code " << status->code << " signal " << status->signal;
#endif
}

}  // namespace
}  // namespace zem::e2e
