// The strings' pooled blocks from several threads at once: each thread builds strings of every
// pooled size and of the heap's, keeps some, hands some to the next thread to drop, and drops the
// rest; every string must keep its own text. Under ThreadSanitizer this shows that the pools and
// the threads' caches share nothing unguarded, also when a block goes back on another thread
// than took it.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/wide_string.h"

namespace zem {
namespace {

// The text of string i of thread t: its length picks the capacity class, 600 the heap.
MxStringW TextOf(int t, int i) {
  constexpr i32 Lengths[] = {5, 31, 40, 100, 200, 500, 600};
  MxStringW text;
  text.Fill(static_cast<char16_t>(u'a' + t), Lengths[i % 7]);
  text.AppendInt(i);
  return text;
}

// Strings handed from one thread to another, which drops them.
struct Handover {
  std::mutex lock;
  std::vector<MxStringW> strings;
};

TEST(StringPoolThreads, StringsBuiltAndDroppedOnSeveralThreadsKeepTheirText) {
  constexpr int Threads = 6;
  constexpr int Rounds = 40;
  constexpr int PerRound = 70;
  Handover handovers[Threads];
  std::vector<int> wrong(Threads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<MxStringW> kept;
      for (int round = 0; round < Rounds; ++round) {
        std::vector<MxStringW> made;
        for (int i = 0; i < PerRound; ++i) made.push_back(TextOf(t, round * PerRound + i));
        for (int i = 0; i < PerRound; ++i) {
          if (made[i] != TextOf(t, round * PerRound + i)) ++wrong[t];
        }
        // A third is kept a while, a third goes to the next thread, a third is dropped here.
        for (int i = 0; i < PerRound; i += 3) kept.push_back(made[i]);
        {
          const std::lock_guard<std::mutex> held(handovers[(t + 1) % Threads].lock);
          for (int i = 1; i < PerRound; i += 3) handovers[(t + 1) % Threads].strings.push_back(std::move(made[i]));
        }
        made.clear();
        // The strings the previous thread handed over are dropped here.
        std::vector<MxStringW> handed;
        {
          const std::lock_guard<std::mutex> held(handovers[t].lock);
          handed.swap(handovers[t].strings);
        }
        for (const MxStringW& s : handed) {
          if (s.IsEmpty() || s.Text()[0] != static_cast<char16_t>(u'a' + (t + Threads - 1) % Threads)) ++wrong[t];
        }
        if (kept.size() > 200) kept.erase(kept.begin(), kept.begin() + 100);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < Threads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

// A string made on a thread that has ended is dropped on another, and the blocks the ended
// thread kept for later are handed out again.
TEST(StringPoolThreads, AThreadsBlocksOutliveIt) {
  std::vector<MxStringW> made;
  std::thread maker([&made] {
    for (int i = 0; i < 200; ++i) made.push_back(TextOf(1, i));
  });
  maker.join();
  for (int i = 0; i < 200; ++i) EXPECT_EQ(made[i], TextOf(1, i)) << i;
  made.clear();
  std::thread dropper([] {
    for (int i = 0; i < 500; ++i) EXPECT_EQ(TextOf(2, i), TextOf(2, i));
  });
  dropper.join();
}

}  // namespace
}  // namespace zem
