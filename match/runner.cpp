#include "match/runner.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "match/engine/engine_client.h"
#include "match/engine/engine_process.h"
#include "match/game/game.h"
#include "match/game/openings.h"
#include "match/report/match_report.h"
#include "match/report/pgn_writer.h"
#include "match/results/play_settings.h"
#include "support/checksums.h"
#include "support/read_file.h"
#include "match/results/results_file.h"
#include "match/results/results_merge.h"
#include "match/results/results_resume.h"
#include "match/report/scoreboard.h"

namespace zem::match {

namespace {

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  char text[16];
  std::strftime(text, sizeof text, "%Y.%m.%d", &parts);
  return text;
}

// The runner's own cost, apart from the engines' (children are not counted in RUSAGE_SELF).
double RunnerCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A file the runner writes as games end; the first failed write is kept as the error.
struct OutputFile {
  std::string path;
  std::FILE* file = nullptr;

  bool Open(std::string& error) {
    if (path.empty()) return true;
    file = std::fopen(path.c_str(), "w");
    if (file == nullptr) error = "cannot write " + path + ": " + std::strerror(errno);
    return file != nullptr;
  }
  // Appends after the file's first `keep` bytes: what follows them is a record cut short.
  bool Continue(std::uintmax_t keep, std::string& error) {
    std::error_code cut;
    std::filesystem::resize_file(path, keep, cut);
    if (cut) {
      error = "cannot write " + path + ": " + cut.message();
      return false;
    }
    file = std::fopen(path.c_str(), "a");
    if (file == nullptr) error = "cannot write " + path + ": " + std::strerror(errno);
    return file != nullptr;
  }
  // Written and flushed, so that a runner killed later keeps every game written so far.
  bool Write(const std::string& text, std::string& error) {
    if (file == nullptr) return true;
    if (std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0) return true;
    if (error.empty()) error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  void Close(std::string& error) {
    if (file != nullptr && std::fclose(file) != 0 && error.empty())
      error = "cannot write " + path + ": " + std::strerror(errno);
    file = nullptr;
  }
};

class MatchRun {
 public:
  MatchRun(const MatchOptions& matchOptions, std::vector<Opening> matchOpenings, u64 openingsHash)
      : options(matchOptions),
        openings(std::move(matchOpenings)),
        slice(SliceGames(options.games, options.shard, options.shards)),
        schedule(slice),
        sharded(options.shards > 1) {
    order.resize(openings.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (options.shuffle) {
      // Fisher-Yates with the standard's fully specified generator: the same order everywhere.
      std::mt19937_64 random(options.seed);
      for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[random() % i]);
    }
    terminal = ::isatty(STDERR_FILENO) == 1;
    pgn.path = options.pgnFile;
    results.path = options.resultsFile;
    heading.a = options.engines[0].name;
    heading.b = options.engines[1].name;
    heading.games = options.games;
    heading.shard = options.shard;
    heading.shards = options.shards;
    if (options.shuffle) heading.seed = options.seed;
    heading.openingsHash = openingsHash;
    if (options.sprt) heading.sprt = options.sprtBounds;
    heading.play = PlaySettingsOf(options);
  }

  // Counts the games the results file already holds, as if they had just been played, and
  // leaves the others to play. Empty on success, else why the file cannot be resumed.
  std::string Resume() {
    if (options.resultsFile.empty()) return {};
    if (std::string problem = resultsLock.Take(options.resultsFile); !problem.empty()) return problem;
    ResumePoint point;
    if (std::string problem = ReadResumePoint(options.resultsFile, heading, point, OrdinalRulesHash(options));
        !problem.empty())
      return problem;
    if (!point.resume) return {};
    resumed = true;
    if (!point.file.heading.play) {
      std::fprintf(stderr, "zemtool match: note: %s\n", UncheckedPlayNote({options.resultsFile}).c_str());
    }
    resultsKeep = point.wholeLength;
    fileCpuSeconds = point.file.runnerCpuSeconds;
    std::vector<bool> held(std::size_t(options.games), false);
    // In the order they were written, the order this runner counted them in, so that a ratio
    // test stands where it stood.
    for (const ScoredGame& game : point.file.games) {
      held[std::size_t(game.game)] = true;
      heldRounds.push_back(game.game + 1);
      if (options.sprt && !sharded) {
        CountUnderTest(board, game, options.sprtBounds);
      } else {
        AddGame(board, game);
      }
    }
    std::erase_if(schedule, [&](i32 game) { return held[std::size_t(game)]; });
    if (board.verdict != SprtVerdict::Continue) stop.store(true);
    resumedFinished = board.finished;
    if (!options.quiet)
      std::fprintf(stderr, "resuming: %zu games of %zu from %s\n", point.file.games.size(), slice.size(),
                   options.resultsFile.c_str());
    return {};
  }

  // Nothing left: every game of the slice is in the file, or its ratio test has decided.
  bool Finished() const { return schedule.empty() || stop.load(); }

  // Before any engine starts: a PGN file is appended to, never emptied unless told. A file that
  // is not a PGN, or on resuming one that holds games of other engines, is refused as it is.
  std::string CheckPgn() {
    if (pgn.path.empty() || options.pgnOverwrite) return {};
    std::error_code missing;
    if (!std::filesystem::is_regular_file(pgn.path, missing) || std::filesystem::file_size(pgn.path, missing) == 0) {
      return {};
    }
    std::string text;
    if (!ReadFile(pgn.path, text)) return "cannot read " + pgn.path + ": " + std::strerror(errno);
    std::vector<std::string> players;
    if (resumed) players = {heading.a, heading.b};
    if (std::string problem = PgnRefusal(text, players); !problem.empty()) {
      return pgn.path + " is not a PGN file of this match (" + problem +
             "); it is left as it is (--pgn-overwrite replaces it)";
    }
    pgnText = std::move(text);
    pgnAppends = true;
    return {};
  }

  bool OpenOutputs(std::string& error) {
    if (!ContinuePgnFile(error)) return false;
    if (!resumed) return results.Open(error) && results.Write(FormatResultsHeading(heading), error);
    return results.Continue(resultsKeep, error);
  }

  // False when the PGN, the results or the summary could not be written (the error is printed).
  bool Run() {
    const int workers = Finished() ? 0 : std::min<int>(options.concurrency, int(schedule.size()));
    std::vector<std::thread> threads;
    for (int i = 0; i < workers; ++i) threads.emplace_back([this] { Work(); });
    for (std::thread& t : threads) t.join();
    pgn.Close(writeError);
    results.Close(writeError);
    if (terminal && !options.quiet) std::fprintf(stderr, "\r\033[K");
    // A slice plays all its games: the verdict on the whole match is the merge's, and this one
    // is only shown.
    if (options.sprt && sharded) board.verdict = JudgeSprt(board.pentanomial, options.sprtBounds);
    SummaryHeading summary{heading.a, heading.b, i32(slice.size()), heading.sprt, CpuSeconds()};
    if (!options.quiet) std::fputs(SummaryText(board, summary).c_str(), stdout);
    const bool summaryWritten = std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!writeError.empty()) std::fprintf(stderr, "zemtool match: %s\n", writeError.c_str());
    if (!summaryWritten) std::fprintf(stderr, "zemtool match: cannot write the summary: %s\n", std::strerror(errno));
    return writeError.empty() && summaryWritten;
  }

 private:
  // The slice's runner time: this run's and that of the runs before it, when resumed.
  double CpuSeconds() const { return fileCpuSeconds + RunnerCpuSeconds(); }

  // The games go on after those already in the PGN; a game cut short is dropped (and, resumed,
  // one whose result the results file does not hold, to be played again).
  bool ContinuePgnFile(std::string& error) {
    if (pgn.path.empty()) return true;
    if (!pgnAppends) return pgn.Open(error);
    const PgnContinuation go = ContinuePgn(pgnText, resumed ? heldRounds : std::vector<int>{});
    if (go.keep < pgnText.size()) {
      std::fprintf(stderr, "zemtool match: note: %s ends in a game cut short (%zu bytes), dropped\n", pgn.path.c_str(),
                   pgnText.size() - go.keep);
    }
    pgnText.clear();
    return pgn.Continue(go.keep, error) && pgn.Write(go.separator, error);
  }

  void Work() {
    std::unique_ptr<EngineClient> clients[2];
    bool played[2] = {false, false};
    for (;;) {
      if (stop.load() || RunnerInterrupted()) return;
      const std::size_t next = std::size_t(nextGame.fetch_add(1));
      if (next >= schedule.size()) return;
      const int game = schedule[next];
      for (int i = 0; i < 2; ++i) {
        if (!clients[i] || !options.reuse) {
          clients[i] = MakeEngineClient(options.engines[i]);
          played[i] = false;
        }
      }
      const bool aRed = game % 2 == 0;
      const int redIndex = aRed ? 0 : 1;
      const int blackIndex = 1 - redIndex;
      const Opening& opening = openings[order[std::size_t(game / 2) % order.size()]];
      GameEngine red{clients[redIndex].get(), LimitOf(options, redIndex), played[redIndex]};
      GameEngine black{clients[blackIndex].get(), LimitOf(options, blackIndex), played[blackIndex]};
      GameSettings settings = options.game;
      settings.stopMatch = &stop;
      GameRecord record = PlayGame(opening, red, black, settings);
      played[0] = played[1] = true;
      if (!options.reuse) {
        for (auto& client : clients) client->RequestQuit();
        for (auto& client : clients) client->Quit();
      }
      // A game cut short by the verdict or by an interrupt counts for nothing.
      if (!record.cutShort && !RunnerInterrupted()) Report(game, record, aRed);
    }
  }

  // The game's lines, and on a terminal the status line under them.
  void ShowGame(int game, const GameRecord& record) {
    if (terminal) std::fprintf(stderr, "\r\033[K");
    std::fputs(GameLines(game, options.games, record, heading.a, board.total).c_str(), stderr);
    if (terminal) {
      const int started = std::min(nextGame.load(), int(schedule.size()));
      const int running = std::max(0, started - (board.finished - resumedFinished));
      std::fputs(StatusLine(board, i32(slice.size()), running, heading.a, heading.sprt).c_str(), stderr);
    }
    std::fflush(stderr);
  }

  void Report(int game, const GameRecord& record, bool aRed) {
    std::lock_guard<std::mutex> hold(lock);
    const ScoredGame scored = ScoreGame(game, record, aRed);
    if (options.sprt && !sharded) {
      if (!CountUnderTest(board, scored, options.sprtBounds)) return;
      if (board.verdict != SprtVerdict::Continue) stop.store(true);
    } else {
      AddGame(board, scored);
    }
    if (!options.quiet) ShowGame(game, record);
    PgnContext context;
    context.date = Today();
    context.round = game + 1;
    context.timeControl = LimitText(LimitOf(options, aRed ? 0 : 1));
    // A file that cannot be written ends the match: the games counted so far are summarised.
    const bool written = (pgn.file == nullptr || pgn.Write(FormatPgn(record, context), writeError)) &&
                         results.Write(FormatResultLine(scored, CpuSeconds()), writeError);
    if (!written) stop.store(true);
  }

  const MatchOptions& options;
  std::vector<Opening> openings;
  std::vector<std::size_t> order;
  std::vector<i32> slice;     // the games of this runner: all, or its slice
  std::vector<i32> schedule;  // those it plays: the slice less the games its results file holds
  bool sharded = false;
  bool resumed = false;
  std::uintmax_t resultsKeep = 0;  // the results file's whole lines
  double fileCpuSeconds = 0;       // the runner time the results file records
  i32 resumedFinished = 0;         // the games counted from it
  std::vector<int> heldRounds;     // its games as the PGN numbers them, in its order
  bool pgnAppends = false;         // the PGN holds games to go on after
  std::string pgnText;             // its text, until it is opened
  ResultsHeading heading;
  std::atomic<int> nextGame{0};  // into the schedule
  std::atomic<bool> stop{false};
  bool terminal = false;

  std::mutex lock;
  Scoreboard board;
  OutputFile pgn, results;
  ResultsFileLock resultsLock;
  std::string writeError;  // the first failed write
};

}  // namespace

int RunMatch(const MatchOptions& options) {
  std::vector<Opening> openings;
  u64 openingsHash = 0;
  if (options.openingsFile.empty()) {
    openings = DefaultOpenings();
    std::string lines;
    for (const Opening& opening : openings) lines += opening.text + "\n";
    openingsHash = Fnv1a64(lines);
  } else {
    std::string text;
    if (!ReadFile(options.openingsFile, text)) {
      std::fprintf(stderr, "zemtool match: cannot read %s\n", options.openingsFile.c_str());
      return 2;
    }
    std::string error;
    openings = ParseOpenings(text, error);
    openingsHash = Fnv1a64(text);
    if (!error.empty()) {
      std::fprintf(stderr, "zemtool match: %s: %s\n", options.openingsFile.c_str(), error.c_str());
      return 2;
    }
  }
  MatchRun run(options, std::move(openings), openingsHash);
  // Before any engine starts: a file of another match is refused, never overwritten.
  if (const std::string problem = run.Resume(); !problem.empty()) {
    std::fprintf(stderr, "zemtool match: cannot resume from %s: %s; the file is left as it is\n",
                 options.resultsFile.c_str(), problem.c_str());
    return 2;
  }
  if (const std::string problem = run.CheckPgn(); !problem.empty()) {
    std::fprintf(stderr, "zemtool match: %s\n", problem.c_str());
    return 2;
  }
  InstallChildGuards();
  // Each engine is started once before the match, so that a wrong path or a silent engine is
  // reported at once and not as a failure in every game.
  for (int i = 0; i < 2 && !run.Finished(); ++i) {
    std::unique_ptr<EngineClient> client = MakeEngineClient(options.engines[i]);
    std::string problem = client->Start();
    if (problem.empty()) problem = client->NewGame(false);
    const char* which = i == 0 ? "A" : "B";
    if (!problem.empty()) {
      std::fprintf(stderr, "zemtool match: engine %s (%s): %s\n", which, options.engines[i].name.c_str(),
                   problem.c_str());
      return 1;
    }
    // Engines ignore options they do not know, so a misspelt one would pass unnoticed.
    for (const std::string& name : client->UnannouncedOptions()) {
      std::fprintf(stderr, "zemtool match: warning: engine %s (%s) does not announce option %s\n", which,
                   options.engines[i].name.c_str(), name.c_str());
    }
  }
  std::string error;
  if (!run.OpenOutputs(error)) {
    std::fprintf(stderr, "zemtool match: %s\n", error.c_str());
    return 3;
  }
  return run.Run() ? 0 : 3;
}

int RunMatchCommand(int argc, char** argv) {
  if (argc == 1 && (std::string(argv[0]) == "--help" || std::string(argv[0]) == "-h")) {
    std::printf("%s", MatchUsage);
    return 0;
  }
  if (argc >= 1 && std::string(argv[0]) == "--merge")
    return MergeResults(std::vector<std::string>(argv + 1, argv + argc));
  MatchOptions options;
  const std::string problem = ParseMatchOptions(argc, argv, options);
  if (!problem.empty()) {
    std::fprintf(stderr, "zemtool match: %s\n%s", problem.c_str(), MatchUsage);
    return 2;
  }
  return RunMatch(options);
}

}  // namespace zem::match
