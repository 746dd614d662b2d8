// A Hash size the engine cannot have, under an address-space limit (ulimit -v): refused with the
// reason, and the engine plays on with the table it had.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/limited_engine.h"
#include "tests/e2e/uci_mode_session.h"

namespace zem::e2e {
namespace {

using Lines = std::vector<std::string>;

TEST(UciModeHashLimitTest, ASizeThatCannotBeHadIsRefusedAndTheTableKept) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
  const long baseline = EngineNeedsBesideTable();
  ASSERT_GT(baseline, 0);
  // Room for a table of 128 MB beside what the engine needs, not for one of 1024.
  LimitedEngineScript script(baseline + 256 * 1024);
  ASSERT_FALSE(script.path.empty());
  EngineLaunch launch;
  launch.binary = script.path;
  auto engine = std::make_unique<EngineProcess>(launch);
  ASSERT_TRUE(engine->Started());
  engine->Send("uci");
  ASSERT_TRUE(engine->ReadUntil("uciok").has_value());
  engine->Send("setoption name OwnBook value false");
  const std::pair<const char*, Lines> cases[] = {
      {"1024", {"info string Hash: 1024 MB could not be had, the table keeps 16 MB"}},
      {"64", {}},
      {"2047", {"info string Hash: 1024 MB could not be had, the table keeps 64 MB"}},
  };
  for (const auto& [size, answer] : cases) {
    engine->Send(std::string("setoption name Hash value ") + size);
    EXPECT_EQ(Synchronise(*engine), answer) << size;
    engine->Send("position startpos moves h2e2 h9g7");
    engine->Send("go depth 4");
    const auto lines = ReadUciSearch(*engine);
    ASSERT_TRUE(lines.has_value()) << size;
    Referee referee;
    ASSERT_TRUE(referee.Play("h2e2") && referee.Play("h9g7"));
    EXPECT_TRUE(referee.IsLegal(SplitWords(lines->back())[1])) << size << ": " << lines->back();
  }
  engine->Send("quit");
  const auto status = engine->WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->CleanExit()) << "code " << status->code << " signal " << status->signal;
#endif
}

}  // namespace
}  // namespace zem::e2e
