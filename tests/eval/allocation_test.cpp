// The evaluation runs at every quiescence node and must never touch the allocator. This test
// program counts every call of the global allocation functions.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/eval/eval_test_support.h"
#include "tests/eval/tree_walk.h"

namespace {
std::atomic<long> allocationCount{0};
}

void* operator new(std::size_t size) {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace zem::testing {
namespace {

TEST(EvaluationAllocations, NoneWhilePreparingOrEvaluating) {
  auto position = PreparedFen("r1bakab1r/9/1cn4c1/p1p1p1p1p/9/2P6/P3P1PnP/1C2C1N2/9/RNBAKAB1R w - - 0 1");
  Move moves[MaxMoveEntries];
  const int count = generateLegalMoves(*position, moves);
  const long before = allocationCount.load();
  i64 sum = 0;
  PrepareEvaluation(*position);
  for (int i = 0; i < count; ++i) {
    position->makeMove(moves[i]);
    sum += Evaluate(*position, -30000, 30000);
    sum += Evaluate(*position, -10, 10);
    const EvalBreakdown breakdown = BreakDownEvaluation(*position);
    sum += breakdown.total;
    position->unmakeMove();
  }
  EXPECT_EQ(allocationCount.load() - before, 0);
  EXPECT_NE(sum, 0);
}

}  // namespace
}  // namespace zem::testing
