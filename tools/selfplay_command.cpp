// zemtool selfplay: training data from games of ZEM against itself, and the statistics of such
// a file. The games and the record format live in selfplay/.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/isaac.h"
#include "board/tables.h"
#include "search/thread_pool.h"
#include "selfplay/record_stats.h"
#include "selfplay/self_play_run.h"
#include "tools/subcommands.h"

namespace zem::tools {

namespace {

// Parses the options into one RunOptions, hands it to the self-play runner and reports what the
// runner tells back. The runner calls a lambda with its progress, which redraws the progress on
// stderr and keeps the latest figures; the summary on stdout is printed from those. With --stats
// first, the program instead adds up the records of existing files and plays no game. These limits
// bound what the options accept.
constexpr u64 MaxNodes = 100000000;
constexpr int MaxDepthOption = 30;
constexpr int MaxHashMb = 1024;

int SelfPlayUsage() {
  std::fprintf(stderr,
               "usage: zemtool selfplay --out FILE (--nodes N | --depth D) [--games N] [--threads N]\n"
               "                        [--seed S] [--first-game K] [--hash MB]\n"
               "                        [--knowledge none|small|medium|large] [--evalfile FILE]\n"
               "       zemtool selfplay --stats FILE...\n"
               "  games 100, threads all (%d), seed 1, first game 0, hash 4 MB per thread by default;\n"
               "  the records are appended to FILE\n",
               HardwareThreads());
  return 2;
}

// Takes a whole decimal number within [low, high]; on failure value is left alone. errno is
// cleared first because strtoull reports overflow through it and does not reset it on success. The
// minus test is needed because strtoull accepts -1 and wraps it to the largest number, which
// --seed would let through.
bool ReadUnsigned(const char* text, u64 low, u64 high, u64& value) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long number = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || text[0] == '-' || number < low || number > high) return false;
  value = number;
  return true;
}

// Rounds up to a power of two and returns its exponent: 4 MB is 4194304 bytes and gives 22, while
// 5 MB gives 23. Sizes of 0 and 1 give 0. The argument must not exceed 2^63, or the shift would
// run past the width of the type; MaxHashMb keeps the result at 30 or less.
int Log2AtLeast(u64 bytes) {
  int log2 = 0;
  while ((u64{1} << log2) < bytes) ++log2;
  return log2;
}

// Hours, minutes and seconds, the hours without a limit: 3725 becomes 1:02:05.
std::string Clock(i64 seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

// On a terminal one line rewritten every second, else a line every ten seconds.
void PrintProgress(const selfplay::RunProgress& p, bool terminal, i64& lastLineMs) {
  // A negative lastLineMs means that no line has been printed yet, so the first call gets through
  // at once.
  if (!terminal && lastLineMs >= 0 && p.elapsedMs - lastLineMs < 10000) return;
  lastLineMs = p.elapsedMs;
  const double seconds = static_cast<double>(p.elapsedMs) / 1000.0;
  const double rate = seconds > 0 ? static_cast<double>(p.positions) / seconds : 0.0;
  // Assumes the remaining games take as long on average as the finished ones: 20 of 100 games in
  // 60 seconds leave 60 * 80 / 20 = 240 seconds, shown as 0:04:00. Before the first game ends
  // there is no average to use, and the division would be by zero.
  const std::string left =
      p.gamesDone == 0 ? "?" : Clock(static_cast<i64>(seconds * static_cast<double>(p.games - p.gamesDone) / static_cast<double>(p.gamesDone)));
  // On a terminal the carriage return goes back to the start of the line, and the trailing spaces
  // cover the end of a slightly longer line printed before.
  std::fprintf(stderr, "%sgames %llu/%llu  positions %llu  %.0f positions/s  left %s   %s",
               terminal ? "\r" : "", static_cast<unsigned long long>(p.gamesDone),
               static_cast<unsigned long long>(p.games), static_cast<unsigned long long>(p.positions), rate,
               left.c_str(), terminal ? "" : "\n");
  std::fflush(stderr);
}

// All the files go into one set of statistics. The first file that fails ends the run before any
// statistics are printed.
int RunStats(int count, char** paths) {
  selfplay::RecordStats stats;
  for (int i = 0; i < count; ++i) {
    const std::string error = selfplay::AddRecordStats(paths[i], stats);
    if (!error.empty()) {
      std::fprintf(stderr, "zemtool selfplay: %s\n", error.c_str());
      return 1;
    }
  }
  for (const std::string& line : selfplay::FormatRecordStats(stats)) std::printf("%s\n", line.c_str());
  return 0;
}

}  // namespace

int RunSelfPlay(int argc, char** argv) {
  selfplay::RunOptions options;
  options.threads = HardwareThreads();
  u64 hashMb = 4;
  // Recognised as the first word and with at least one file after it; the loop below does not know
  // --stats and answers it with the usage text.
  if (argc >= 2 && std::string(argv[0]) == "--stats") return RunStats(argc - 1, argv + 1);
  for (int i = 0; i < argc; ++i) {
    const std::string word = argv[i];
    // Each option from here on takes a value, so a last word standing alone is an error.
    if (i + 1 == argc) return SelfPlayUsage();
    const char* value = argv[++i];
    u64 number = 0;
    if (word == "--out") {
      options.outPath = value;
    } else if (word == "--nodes" && ReadUnsigned(value, 1, MaxNodes, number)) {
      options.rules.budget.nodes = number;
    } else if (word == "--depth" && ReadUnsigned(value, 1, MaxDepthOption, number)) {
      options.rules.budget.depth = static_cast<i32>(number);
    } else if (word == "--games" && ReadUnsigned(value, 1, u64{1} << 40, number)) {
      options.games = number;
    } else if (word == "--threads" && ReadUnsigned(value, 1, static_cast<u64>(HardwareThreads()), number)) {
      options.threads = static_cast<i32>(number);
    } else if (word == "--seed" && ReadUnsigned(value, 0, ~u64{0}, number)) {
      options.seed = number;
    } else if (word == "--first-game" && ReadUnsigned(value, 0, u64{1} << 40, number)) {
      options.firstGame = number;
    } else if (word == "--hash" && ReadUnsigned(value, 1, MaxHashMb, number)) {
      hashMb = number;
    } else if (word == "--knowledge" && LevelNamed(KnowledgeLevelNames, value) >= 0) {
      options.evaluation.knowledge = LevelNamed(KnowledgeLevelNames, value);
    } else if (word == "--evalfile" && *value != '\0') {
      options.evaluation.networkFile = value;
    } else {
      return SelfPlayUsage();
    }
  }
  const selfplay::SearchBudget& budget = options.rules.budget;
  // Zero counts as not given, and the comparison is true when both budgets are missing or both are
  // set. Just one of --nodes and --depth is therefore accepted.
  if (options.outPath.empty() || (budget.nodes == 0) == (budget.depth == 0)) return SelfPlayUsage();
  options.hashLog2Bytes = Log2AtLeast(hashMb << 20);

  processRandomPair().seedZero();
  if (!buildTables()) return 1;
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  std::string notes;
  selfplay::RunProgress final;
  i64 lastLineMs = -1;
  const std::string error = selfplay::RunSelfPlay(
      options,
      [&](const selfplay::RunProgress& p) {
        // Kept for the summary after the run, which has no other source for the totals.
        final = p;
        PrintProgress(p, terminal, lastLineMs);
      },
      notes);
  if (!notes.empty()) std::fprintf(stderr, "zemtool selfplay: %s\n", notes.c_str());
  if (terminal) std::fprintf(stderr, "\n");
  // With no finished game there is nothing to sum up. If games were finished before the error, the
  // summary comes first and the error follows it, still with status 1.
  if (!error.empty() && final.gamesDone == 0) {
    std::fprintf(stderr, "zemtool selfplay: %s\n", error.c_str());
    return 1;
  }
  std::printf("games %llu  positions %llu  red won %lld  draws %lld  black won %lld  adjudicated %lld\n",
              static_cast<unsigned long long>(final.gamesDone), static_cast<unsigned long long>(final.positions),
              static_cast<long long>(final.redWins), static_cast<long long>(final.draws),
              static_cast<long long>(final.blackWins), static_cast<long long>(final.adjudicated));
  const double seconds = static_cast<double>(final.elapsedMs) / 1000.0;
  std::printf("time %.1f s  positions/s %.0f\n", seconds,
              seconds > 0 ? static_cast<double>(final.positions) / seconds : 0.0);
  if (!error.empty()) {
    std::fprintf(stderr, "zemtool selfplay: %s; the %llu games written before it are kept whole\n", error.c_str(),
                 static_cast<unsigned long long>(final.gamesDone));
    return 1;
  }
  return 0;
}

}  // namespace zem::tools
