// The soak run of UCI mode: a random mix of UCI commands for a fixed time, a few seconds in the
// default run; the slow test uci_soak_long runs it for ten minutes:
//
//   ZEM_SOAK_SECONDS=600 build/tests/test_soak --gtest_filter='UciSoakTest.*'   (ZEM_SOAK_SEED=N)
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "tests/soak/uci_soak_session.h"

namespace zem::soak {
namespace {

TEST(UciSoakTest, ARandomMixOfUciCommandsNeverBreaksTheEngine) {
  const long long seconds = EnvNumber("ZEM_SOAK_SECONDS", 3);
  const u64 seed = static_cast<u64>(EnvNumber("ZEM_SOAK_SEED", 20261222));
  UciSoakSession soak(seed, ReadyWithinMs);
  ASSERT_TRUE(soak.Start()) << soak.Failure();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline && soak.Step()) {
  }
  ASSERT_TRUE(soak.Failure().empty()) << "seed " << seed << ", step " << soak.Steps() << ": " << soak.Failure();
  EXPECT_TRUE(soak.Quit()) << soak.Failure();
  std::printf("uci soak: %d steps, %d searches in %lld s (seed %llu)\n", soak.Steps(), soak.Searches(), seconds,
              static_cast<unsigned long long>(seed));
}

}  // namespace
}  // namespace zem::soak
