// The controller stops reading: our output pipe is closed in the middle of a search. The engine
// must not die of the broken pipe, must not search on for nobody, and must exit with status 0,
// whether or not its input is still open and whether or not it reads input during the search.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/uci_game.h"

namespace zem::e2e {
namespace {

struct ClosedOutputCase {
  const char* name;
  bool batch;
  const char* go;
  const char* afterClosing;  // a line sent once the output is closed, or null
};

TEST(FaultClosedOutputTest, ClosingTheOutputDuringASearchEndsTheEngineCleanly) {
  const ClosedOutputCase cases[] = {
      {"infinite, input open", false, "go infinite", nullptr},
      {"infinite, isready after", false, "go infinite", "isready"},
      {"pondering clock", false, "go ponder time 3600000 increment 0", nullptr},
      {"deep search", false, "go depth 40", "position startpos"},
      {"batch infinite", true, "go infinite", nullptr},
      {"batch pondering clock", true, "go ponder time 3600000 increment 0", "stop"},
  };
  for (const ClosedOutputCase& c : cases) {
    auto engine = StartedEngine();
    ASSERT_NE(engine, nullptr);
    engine->Send("setoption usebook false");
    engine->Send(c.batch ? "setoption batch on" : "setoption batch off");
    engine->Send(c.go);
    ASSERT_TRUE(engine->ReadUntilPrefix("info ").has_value()) << c.name;
    engine->CloseOutput();
    if (c.afterClosing != nullptr) engine->Send(c.afterClosing);
    // The next line the search writes meets the closed pipe; nothing else ends it here.
    const auto status = engine->WaitForExit(DefaultTimeoutMs);
    ASSERT_TRUE(status.has_value()) << c.name << ": still running";
    EXPECT_TRUE(status->CleanExit()) << c.name << ": code " << status->code << " signal " << status->signal;
  }
}

}  // namespace
}  // namespace zem::e2e
