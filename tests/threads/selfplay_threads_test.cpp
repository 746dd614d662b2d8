#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/isaac.h"
#include "board/tables.h"
#include "selfplay/record_file.h"
#include "selfplay/self_play_run.h"
#include "tests/book/temp_dir.h"

namespace zem::selfplay {
namespace {

// Games on several threads at once, each with its own engine in the one process: under
// ThreadSanitizer this shows that the engines share nothing they write.
TEST(SelfPlayThreads, GamesSideBySideWriteTheFileOfOneThread) {
  processRandomPair().seedZero();
  ASSERT_TRUE(buildTables());
  zem::testing::TempDir dir;
  std::vector<PackedRecord> files[2];
  const i32 threadCounts[2] = {1, 4};
  for (int run = 0; run < 2; ++run) {
    RunOptions options;
    options.rules.budget.nodes = 400;
    options.outPath = dir.file("run" + std::to_string(run) + ".bin");
    options.games = 6;
    options.seed = 8;
    options.threads = threadCounts[run];
    options.hashLog2Bytes = 16;
    std::string notes;
    ASSERT_EQ(RunSelfPlay(
                  options, [](const RunProgress&) {}, notes),
              "");
    ASSERT_EQ(ReadRecordFile(options.outPath, files[run]), "");
  }
  ASSERT_FALSE(files[0].empty());
  EXPECT_EQ(files[0], files[1]);
}

}  // namespace
}  // namespace zem::selfplay
