// Timed searches through the real binary answer within the hard limit of their clock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/e2e/uci_game.h"

namespace zem::e2e {
namespace {

// Pipes, process scheduling and the poll interval add a little to the engine's own limit.
#if defined(__SANITIZE_ADDRESS__)
constexpr int SlackMs = 600;
#else
constexpr int SlackMs = 250;
#endif

struct ClockCase {
  std::vector<std::string> options;
  const char* go;
  int hardLimitMs;
};

TEST(UciClockTest, TimedSearchesAnswerWithinTheirHardLimit) {
  const ClockCase cases[] = {
      {{}, "go time 2000 increment 0", 1000},
      {{}, "go time 2000", 1000},
      {{}, "go time 300 increment 0", 1},
      {{}, "go time 1500 movestogo 1", 1100},
      {{"setoption usemillisec false"}, "go time 2 increment 0", 1000},
      {{"setoption ponder true"}, "go time 2000 increment 0", 1000},
  };
  for (const ClockCase& c : cases) {
    auto engine = StartedEngine();
    ASSERT_NE(engine, nullptr);
    for (const std::string& option : c.options) engine->Send(option);
    engine->Send("setoption usebook false");
    engine->Send("position startpos moves h2e2 h9g7");
    engine->Send("isready");
    ASSERT_TRUE(engine->ReadUntil("readyok").has_value());
    const auto start = std::chrono::steady_clock::now();
    engine->Send(c.go);
    const auto lines = ReadSearch(*engine);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(lines.has_value()) << c.go;
    EXPECT_TRUE(HasPrefix(lines->back(), "bestmove ")) << c.go;
    EXPECT_LE(elapsed, c.hardLimitMs + SlackMs) << c.go;
  }
}

}  // namespace
}  // namespace zem::e2e
