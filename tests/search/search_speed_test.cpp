// Search speed, not a test: run with --gtest_also_run_disabled_tests --gtest_filter='*Speed*'.
#include <gtest/gtest.h>

#include <cstdio>

#include "search_fixture.h"

namespace zem {
namespace {

// Searches four positions in turn on one engine, full width and to depth 9 at most, then prints
// their summed nodes over one shared elapsed time; it checks no result.
TEST(SearchSpeed, DISABLED_NodesPerSecondOfFixedDepthSearches) {
  const char* fens[] = {
      "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w",
      "r1bakab2/9/1cn3nc1/p1p1p3p/6p2/2P6/P3P1P1P/1CN1C1N2/9/R1BAKAB1R w",
      "2bakab2/9/2n1c1n2/p1p1p1p1p/9/2P3P2/P3P3P/2N1C1N2/4A4/2BAK1B2 b",
      "r2akab1r/9/1cn1b1n2/p1p1p1p1p/7c1/2P6/P3P1P1P/1CN1C1N2/9/R1BAKAB1R w",
  };
  auto engine = testing::MakeEngine(24);
  u64 nodes = 0;
  // Created after the engine so that building its table is not timed; loading positions and
  // clearing the table are.
  MxStopwatch watch;
  for (const char* fen : fens) {
    testing::LoadPosition(*engine, fen);
    engine->hashTable.ClearHashTable();
    testing::SearchToDepth(*engine, 9);
    nodes += engine->mainNodes + engine->quiescenceNodes;
  }
  const i64 ms = watch.ElapsedMs();
  // An elapsed time of 0 ms prints a rate of 0 instead of dividing by zero; 3000000 nodes in 1500
  // ms give 2000000.
  std::printf("%llu nodes in %lld ms: %lld nodes per second\n", static_cast<unsigned long long>(nodes),
              static_cast<long long>(ms), static_cast<long long>(ms > 0 ? static_cast<i64>(nodes) * 1000 / ms : 0));
}

}  // namespace
}  // namespace zem
