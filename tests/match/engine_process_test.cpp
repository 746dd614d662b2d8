// The engine process: restarts after an engine has exited leave no descriptor behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "match/engine/engine_process.h"

namespace zem::match {
namespace {

int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// An engine that exits by itself (as one may after its game) and is started again, and a start
// over a running engine: the runner's descriptors stay as many as before.
TEST(EngineProcess, RestartsKeepTheDescriptorCount) {
  const int before = OpenDescriptors();
  {
    EngineProcess process;
    for (int i = 0; i < 20; ++i) {
      ASSERT_EQ(process.Start({"/bin/true", {}, ""}), "");
      const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
      while (!process.HasExited() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ASSERT_TRUE(process.HasExited());
      EXPECT_LE(OpenDescriptors(), before) << "restart " << i;
    }
    for (int i = 0; i < 5; ++i) ASSERT_EQ(process.Start({"/bin/cat", {}, ""}), "");
    EXPECT_LE(OpenDescriptors(), before + 2);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace zem::match
