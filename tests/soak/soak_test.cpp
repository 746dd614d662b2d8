// The soak run of the engine binary: a random mix of valid and invalid commands for a fixed time.
// The default test run takes a few seconds; the slow test soak_long runs it for ten minutes, and
// any length is the same test with more time:
//
//   ZEM_SOAK_SECONDS=600 build/tests/test_soak            (ZEM_SOAK_SEED=N repeats a run)
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/soak/soak_session.h"

namespace zem::soak {
namespace {

// The default book, built beside the engine.
std::string DefaultBook() {
  const std::string binary = ZEM_BINARY;
  return binary.substr(0, binary.rfind('/')) + "/zem.DAT";
}

TEST(SoakTest, ARandomMixOfCommandsNeverBreaksTheEngine) {
  const long long seconds = EnvNumber("ZEM_SOAK_SECONDS", 3);
  const u64 seed = static_cast<u64>(EnvNumber("ZEM_SOAK_SEED", 20261222));
  SoakSession soak(seed, DefaultBook(), ReadyWithinMs);
  ASSERT_TRUE(soak.Start()) << soak.Failure();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline && soak.Step()) {
  }
  const SoakCounts& counts = soak.Counts();
  ASSERT_TRUE(soak.Failure().empty()) << "seed " << seed << ", step " << counts.steps << ": " << soak.Failure();
  EXPECT_TRUE(soak.Quit()) << soak.Failure();
  std::printf("soak: %d steps, %d searches, %d lines sent in %lld s (seed %llu)\n", counts.steps, counts.searches,
              counts.linesSent, seconds, static_cast<unsigned long long>(seed));
  RecordProperty("steps", counts.steps);
  RecordProperty("searches", counts.searches);
}

}  // namespace
}  // namespace zem::soak
