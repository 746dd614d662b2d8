// zemtool selfplay: training data from games of ZEM against itself, and the statistics of such
// a file. The games and the record format live in selfplay/.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "board/isaac.h"
#include "board/tables.h"
#include "search/thread_pool.h"
#include "selfplay/record_file.h"
#include "selfplay/record_stats.h"
#include "selfplay/self_play_run.h"
#include "tools/arguments.h"
#include "tools/subcommands.h"

namespace zem::tools {

namespace {

// Plays games of the engine against itself and appends their records to a file, or prints
// statistics of existing record files. RunSelfPlay reads the options into one RunOptions, checks
// how they fit together, narrows the games to one shard if asked, and tests the output file before
// play begins. During the run a callback keeps the latest progress and prints it on stderr. The
// closing summary on stdout is taken from that last report, so it also covers a run that stopped
// early. With --stats as the first word none of this happens and RunStats reads the files instead.
constexpr u64 MaxNodes = 100000000;
constexpr int MaxDepthOption = 30;
constexpr int MaxHashMb = 1024;

// Limits both --games and --first-game, so their sum is at most 2^41 and cannot overflow a u64.
constexpr u64 MaxGames = u64{1} << 40;
constexpr u64 MaxShards = u64{1} << 20;

std::string SelfPlayUsage() {
  return "usage: zemtool selfplay --out FILE (--nodes N | --depth D) [--games N] [--threads N]\n"
         "                        [--seed S] [--first-game K] [--shard K/N] [--hash MB]\n"
         "                        [--knowledge none|small|medium|large] [--evalfile FILE]\n"
         "       zemtool selfplay --stats FILE_OR_DIR...\n"
         "  N of --nodes 1.." +
         std::to_string(MaxNodes) + ", D 1.." + std::to_string(MaxDepthOption) + "; games 100, threads all (" +
         std::to_string(HardwareThreads()) + "), seed 1, first game 0, hash 4 MB per thread (1.." +
         std::to_string(MaxHashMb) +
         ") by default;\n"
         "  the records are appended to FILE; --shard K/N plays the K-th of N blocks of the run's\n"
         "  games (N up to the games), whose files one after another are the file of the whole run;\n"
         "  --stats reads files, and the *.bin files of directories\n";
}

int Refuse(const std::string& problem) { return RefuseArguments("selfplay", problem, SelfPlayUsage()); }

// The words that take a value.
constexpr std::string_view Flags[] = {"--out",  "--nodes", "--depth",      "--games",     "--threads", "--seed",
                                      "--hash", "--shard", "--first-game", "--knowledge", "--evalfile"};

// "K/N" with 1 <= K <= N <= MaxShards, else the problem.
std::string ReadShard(const char* text, u64& shard, u64& shards) {
  const std::string value = text;
  const std::size_t slash = value.find('/');
  const std::string problem =
      "--shard takes K/N with 1 <= K <= N <= " + std::to_string(MaxShards) + ", not \"" + value + "\"";
  if (slash == std::string::npos) return problem;
  // "3/8" is cut at the slash into 3 and 8. "5/4" passes both range checks and is refused by the
  // last comparison. The outputs may already be changed when a problem is returned, so the caller
  // must not use them then.
  if (!ReadNumber("K", value.substr(0, slash).c_str(), u64{1}, MaxShards, shard).empty() ||
      !ReadNumber("N", value.substr(slash + 1).c_str(), u64{1}, MaxShards, shards).empty() || shard > shards) {
    return problem;
  }
  return {};
}

// Rounds up to a power of two: 4 MB is 2^22 bytes and gives 22, 5 MB gives 23, and 0 or 1 byte
// gives 0. The argument must not exceed 2^63, or the shift would reach the width of the type; the
// caller passes 2^30 at most.
int Log2AtLeast(u64 bytes) {
  int log2 = 0;
  while ((u64{1} << log2) < bytes) ++log2;
  return log2;
}

std::string Clock(i64 seconds) {
  char text[32];
  // 3725 seconds become 1:02:05. The hours are not wrapped into days, so 360000 seconds read
  // 100:00:00.
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

// On a terminal one line rewritten every second, else a line every ten seconds.
void PrintProgress(const selfplay::RunProgress& p, bool terminal, i64& lastLineMs) {
  // A negative lastLineMs means that nothing was printed yet, so the first report always gets its
  // line. The terminal case is not throttled here and follows the pace of the calls.
  if (!terminal && lastLineMs >= 0 && p.elapsedMs - lastLineMs < 10000) return;
  lastLineMs = p.elapsedMs;
  const double seconds = static_cast<double>(p.elapsedMs) / 1000.0;
  const double rate = seconds > 0 ? static_cast<double>(p.positions) / seconds : 0.0;
  // Assumes the remaining games take as long on average as those done: 25 of 100 games in 30
  // seconds leave 30 * 75 / 25 = 90 seconds, shown as 0:01:30. Before the first finished game
  // there is no average to use, hence the question mark.
  const std::string left = p.gamesDone == 0
                               ? "?"
                               : Clock(static_cast<i64>(seconds * static_cast<double>(p.games - p.gamesDone) /
                                                        static_cast<double>(p.gamesDone)));
  // The carriage return goes back over the previous line, and the trailing spaces cover what is
  // left of it when the new text is a little shorter.
  std::fprintf(stderr, "%sgames %llu/%llu  positions %llu  %.0f positions/s  left %s   %s", terminal ? "\r" : "",
               static_cast<unsigned long long>(p.gamesDone), static_cast<unsigned long long>(p.games),
               static_cast<unsigned long long>(p.positions), rate, left.c_str(), terminal ? "" : "\n");
  std::fflush(stderr);
}

// The record files named: files, and the *.bin files of directories in name order (as the
// trainer reads them).
std::vector<std::string> RecordPaths(int count, char** names) {
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) {
    std::error_code error;
    // A name that does not exist is not a directory either, so it stays in the list as a file and
    // is left to AddRecordStats.
    if (!std::filesystem::is_directory(names[i], error)) {
      paths.emplace_back(names[i]);
      continue;
    }
    std::vector<std::string> inside;
    for (const auto& entry : std::filesystem::directory_iterator(names[i], error)) {
      // Only the directory's own entries are looked at, not those of its subdirectories, and a
      // directory whose name ends in .bin is passed over.
      if (entry.path().extension() == ".bin" && !entry.is_directory()) inside.push_back(entry.path().string());
    }
    // A directory is listed in no fixed order. Sorting each directory by itself makes the result
    // repeatable while the arguments keep the order in which they were given.
    std::sort(inside.begin(), inside.end());
    paths.insert(paths.end(), inside.begin(), inside.end());
  }
  return paths;
}

int RunStats(int count, char** names) {
  selfplay::RecordStats stats;
  const std::vector<std::string> paths = RecordPaths(count, names);
  // A name that is no directory is always listed, so an empty list means that only directories
  // were named.
  if (paths.empty()) {
    std::fprintf(stderr, "zemtool selfplay: no record files (*.bin) in the directories given\n");
    return 1;
  }
  for (const std::string& path : paths) {
    // One RecordStats gathers the figures of all files. The first error returns before anything is
    // printed, so partial statistics are not shown.
    const std::string error = selfplay::AddRecordStats(path, stats);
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
  u64 shard = 1, shards = 1;
  if (AsksForHelp(argc, argv)) return PrintHelp(SelfPlayUsage());
  if (argc >= 1 && std::string(argv[0]) == "--stats") {
    if (argc == 1) return Refuse("--stats needs at least one FILE");
    return RunStats(argc - 1, argv + 1);
  }
  for (int i = 0; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--stats") return Refuse("--stats comes first and alone, before its files");
    if (word.rfind("--", 0) != 0) return Refuse(UnknownArgument(word));
    // Every option takes a value, so a word in last place is wrong in either case; the list of
    // flags only decides whether it is reported as lacking its value or as unknown.
    if (i + 1 == argc)
      return Refuse(std::find(std::begin(Flags), std::end(Flags), word) != std::end(Flags) ? MissingValue(word)
                                                                                           : UnknownArgument(word));
    // The next word is taken as the value whatever it looks like, even if it starts with two
    // dashes.
    const char* value = argv[++i];
    std::string problem;
    if (word == "--out") {
      options.outPath = value;
      if (options.outPath.empty()) problem = "--out needs a file name";
    } else if (word == "--nodes") {
      problem = ReadNumber(word, value, u64{1}, MaxNodes, options.rules.budget.nodes);
    } else if (word == "--depth") {
      problem = ReadNumber(word, value, 1, MaxDepthOption, options.rules.budget.depth);
    } else if (word == "--games") {
      problem = ReadNumber(word, value, u64{1}, MaxGames, options.games);
    } else if (word == "--threads") {
      problem = ReadNumber(word, value, 1, HardwareThreads(), options.threads);
    } else if (word == "--seed") {
      problem = ReadNumber(word, value, u64{0}, ~u64{0}, options.seed);
    } else if (word == "--first-game") {
      problem = ReadNumber(word, value, u64{0}, MaxGames, options.firstGame);
    } else if (word == "--shard") {
      problem = ReadShard(value, shard, shards);
    } else if (word == "--hash") {
      problem = ReadNumber(word, value, u64{1}, u64{MaxHashMb}, hashMb);
    } else if (word == "--knowledge") {
      problem = ReadLevel(word, KnowledgeLevelNames, value, options.evaluation.knowledge);
    } else if (word == "--evalfile") {
      options.evaluation.networkFile = value;
      if (*value == '\0') problem = "--evalfile needs a file name";
    } else {
      problem = UnknownArgument(word);
    }
    // The branches above only set the problem, so one test here serves them all and the first bad
    // option ends the reading.
    if (!problem.empty()) return Refuse(problem);
  }
  const selfplay::SearchBudget& budget = options.rules.budget;
  if (options.outPath.empty()) return Refuse("give the file to write with --out");
  // Zero stands for "not given", which works because both options accept only values from 1. The
  // comparison is true when both are zero and when both are set, so exactly one budget passes.
  if ((budget.nodes == 0) == (budget.depth == 0)) return Refuse("give one of --nodes and --depth");
  // With 8 shards for 5 games some blocks would have to be empty. This can be checked only after
  // the loop, since --games may follow --shard.
  if (shards > options.games) {
    return Refuse("--shard " + std::to_string(shard) + "/" + std::to_string(shards) + " splits " +
                  std::to_string(options.games) + " games into more shards than games");
  }
  // A size that is no power of two is rounded up here, so --hash 5 gives a table size of 8 MB.
  options.hashLog2Bytes = Log2AtLeast(hashMb << 20);
  if (shards > 1) {
    // The block is computed from the range of the whole run, so it must be complete before the
    // next two lines overwrite that range with the shard's own part.
    const selfplay::GameBlock block = selfplay::ShardGames(options.firstGame, options.games, shard, shards);
    options.firstGame = block.firstGame;
    options.games = block.games;
    std::fprintf(stderr, "zemtool selfplay: shard %llu/%llu: games %llu..%llu\n",
                 static_cast<unsigned long long>(shard), static_cast<unsigned long long>(shards),
                 static_cast<unsigned long long>(block.firstGame),
                 static_cast<unsigned long long>(block.firstGame + block.games - 1));
  }
  // Before any game: a file of anything but records is refused as a wrong argument, untouched.
  if (std::string refusal = selfplay::RefusalToAppend(options.outPath); !refusal.empty()) {
    std::fprintf(stderr, "zemtool selfplay: %s\n", refusal.c_str());
    return UsageStatus;
  }

  // Past a file-size limit (ulimit -f) a write then fails with EFBIG, as on a full disk, and the
  // game is cut back, instead of the signal ending the process inside a game's records.
  std::signal(SIGXFSZ, SIG_IGN);
  processRandomPair().seedZero();
  if (!buildTables()) return 1;
  // Asks about stderr because the progress goes there; stdout may be redirected without changing
  // how progress is shown.
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  std::string notes;
  selfplay::RunProgress final;
  i64 lastLineMs = -1;
  const std::string error = selfplay::RunSelfPlay(
      options,
      [&](const selfplay::RunProgress& p) {
        // Kept on every call, even when PrintProgress skips its line, because the summary after
        // the run reads the last values from here.
        final = p;
        PrintProgress(p, terminal, lastLineMs);
      },
      notes);
  if (!notes.empty()) std::fprintf(stderr, "zemtool selfplay: %s\n", notes.c_str());
  // The progress line on a terminal has no line end of its own, so this closes it before the
  // summary.
  if (terminal) std::fprintf(stderr, "\n");
  // With no finished game there is nothing to sum up. If some games were finished, the summary is
  // printed first and the error follows it, still with status 1.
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
