// zemtool hashclear [MB] [--threads N]: how long the engine takes to set a table of MB megabytes
// (4096 unless given), which writes all of it on the hardware's threads, and to clear it after a
// game has used every page of it, as "setoption newgame" and "Clear Hash" clear it, on N threads
// (the hardware's unless given), and how much of the table the system backs with huge pages. A
// benchmark: the machine's load decides the figures.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "board/tables.h"
#include "search/hash_table.h"
#include "search/thread_pool.h"
#include "support/stopwatch.h"
#include "tools/arguments.h"
#include "tools/subcommands.h"

namespace zem::tools {

namespace {

constexpr int DefaultClearMegabytes = 4096;

constexpr int SmallestClearMegabytes = 16;

std::string HashClearUsage() {
  return "usage: zemtool hashclear [MB] [--threads N]   (MB " + std::to_string(SmallestClearMegabytes) + ".." +
         std::to_string(HashTable::LargestMegabytes()) + ", default " + std::to_string(DefaultClearMegabytes) +
         "; N 1.." + std::to_string(HardwareThreads()) + ")\n";
}

int Refuse(const std::string& problem) { return RefuseArguments("hashclear", problem, HashClearUsage()); }

// The kilobytes of this process's memory in huge pages, or -1 where the system does not say.
long HugePageKilobytes() {
  std::ifstream rollup("/proc/self/smaps_rollup");
  for (std::string line; std::getline(rollup, line);) {
    if (line.rfind("AnonHugePages:", 0) == 0) return std::atol(line.c_str() + 14);
  }
  return -1;
}

// Writes every byte of the table as a long game would, on the given threads.
void UseEveryPage(HashTable& table, int threads) {
  auto* bytes = reinterpret_cast<unsigned char*>(table.entries);
  const std::size_t size = table.MainBytes();
  const std::size_t share = size / static_cast<std::size_t>(threads);
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i) {
    const std::size_t from = share * static_cast<std::size_t>(i);
    const std::size_t to = i + 1 == threads ? size : from + share;
    workers.emplace_back([=] { std::memset(bytes + from, 0x5A, to - from); });
  }
  for (std::thread& worker : workers) worker.join();
}

std::size_t NonZeroWords(const HashTable& table) {
  std::size_t count = 0;
  for (u32 i = 0; i <= table.mask; ++i) {
    for (u64 word : table.entries[i].word) count += word != 0;
  }
  return count;
}

}  // namespace

int RunHashClear(int argc, char** argv) {
  int megabytes = DefaultClearMegabytes;
  int threads = HardwareThreads();
  bool sizeGiven = false;
  if (AsksForHelp(argc, argv)) return PrintHelp(HashClearUsage());
  for (int i = 0; i < argc; ++i) {
    const std::string word = argv[i];
    std::string problem;
    if (word == "--threads") {
      problem = i + 1 == argc ? MissingValue(word) : ReadNumber(word, argv[++i], 1, HardwareThreads(), threads);
    } else if (word.rfind("--", 0) == 0) {
      problem = UnknownArgument(word);
    } else if (sizeGiven) {
      problem = "MB given twice";
    } else {
      problem =
          ReadNumber("MB", argv[i], SmallestClearMegabytes, static_cast<int>(HashTable::LargestMegabytes()), megabytes);
      sizeGiven = true;
    }
    if (!problem.empty()) return Refuse(problem);
  }
  if (!buildTables()) return 1;
  HashTable table;
  MxStopwatch clock;
  if (!table.SetHashSizeMegabytes(megabytes)) {
    std::fprintf(stderr, "zemtool hashclear: a table of %d MB could not be had\n", megabytes);
    return 1;
  }
  const i64 setMs = clock.ElapsedMs();
  clock.Restart();
  UseEveryPage(table, HardwareThreads());
  const i64 useMs = clock.ElapsedMs();
  const long hugeKb = HugePageKilobytes();
  clock.Restart();
  table.ClearHashTable(static_cast<unsigned>(threads));
  const i64 clearMs = clock.ElapsedMs();
  const std::size_t left = NonZeroWords(table);
  std::printf("table %zu MB\n", table.MainBytes() >> 20);
  std::printf("threads %d\n", threads);
  std::printf("set %lld ms (on %d threads)\n", static_cast<long long>(setMs), HardwareThreads());
  std::printf("use every page %lld ms (on %d threads)\n", static_cast<long long>(useMs), HardwareThreads());
  if (hugeKb >= 0) std::printf("huge pages %ld MB\n", hugeKb >> 10);
  std::printf("clear %lld ms\n", static_cast<long long>(clearMs));
  std::printf("words left non-zero %zu\n", left);
  return left == 0 ? 0 : 1;
}

}  // namespace zem::tools
