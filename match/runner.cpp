#include "match/runner.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "match/engine_client.h"
#include "match/engine_process.h"
#include "match/game.h"
#include "match/openings.h"
#include "match/pgn_writer.h"

namespace zem::match {

namespace {

const char* FailureName(FailureKind kind) {
  switch (kind) {
    case FailureKind::IllegalMove:
      return "illegal move";
    case FailureKind::Exited:
      return "crash or exit";
    case FailureKind::Timeout:
      return "no reply in time";
    case FailureKind::ProtocolError:
      return "protocol error";
    case FailureKind::NoBestMove:
      return "nobestmove";
    default:
      return "none";
  }
}

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  char text[16];
  std::strftime(text, sizeof text, "%Y.%m.%d", &parts);
  return text;
}

std::string TimeControlText(const SearchLimit& limit) {
  auto seconds = [](i64 ms) {
    std::ostringstream out;
    out << double(ms) / 1000;
    return out.str();
  };
  if (limit.depth > 0) return "depth " + std::to_string(limit.depth);
  if (limit.moveTimeMs > 0) return "movetime " + std::to_string(limit.moveTimeMs);
  if (limit.movesPerPeriod > 0) return std::to_string(limit.movesPerPeriod) + "/" + seconds(limit.baseMs);
  return seconds(limit.baseMs) + "+" + seconds(limit.incrementMs);
}

class MatchRun {
 public:
  MatchRun(const MatchOptions& matchOptions, std::vector<Opening> matchOpenings)
      : options(matchOptions), openings(std::move(matchOpenings)), pairScores(std::size_t(options.games + 1) / 2, -1) {
    order.resize(openings.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (options.shuffle) {
      // Fisher-Yates with the standard's fully specified generator: the same order everywhere.
      std::mt19937_64 random(options.seed);
      for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[random() % i]);
    }
    terminal = ::isatty(STDERR_FILENO) == 1;
  }

  bool OpenPgn(std::string& error) {
    if (options.pgnFile.empty()) return true;
    pgn = std::fopen(options.pgnFile.c_str(), "w");
    if (pgn == nullptr) error = "cannot write " + options.pgnFile;
    return pgn != nullptr;
  }

  // False when the PGN or the summary could not be written (the error is printed).
  bool Run() {
    const int workers = std::min(options.concurrency, options.games);
    std::vector<std::thread> threads;
    for (int i = 0; i < workers; ++i) threads.emplace_back([this] { Work(); });
    for (std::thread& t : threads) t.join();
    if (pgn != nullptr && std::fclose(pgn) != 0 && writeError.empty()) {
      writeError = "cannot write " + options.pgnFile + ": " + std::strerror(errno);
    }
    if (terminal) std::fprintf(stderr, "\r\033[K");
    PrintSummary();
    const bool summaryWritten = std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!writeError.empty()) std::fprintf(stderr, "zemtool match: %s\n", writeError.c_str());
    if (!summaryWritten) std::fprintf(stderr, "zemtool match: cannot write the summary: %s\n", std::strerror(errno));
    return writeError.empty() && summaryWritten;
  }

 private:
  void Work() {
    std::unique_ptr<EngineClient> clients[2];
    bool played[2] = {false, false};
    for (;;) {
      if (stop.load() || RunnerInterrupted()) return;
      const int game = nextGame.fetch_add(1);
      if (game >= options.games) return;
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

  // Half points of A in the game.
  static int PointsForA(const GameRecord& record, bool aRed) {
    if (record.outcome == Outcome::Draw) return 1;
    if (record.outcome == Outcome::None) return 1;
    return (record.outcome == Outcome::RedWins) == aRed ? 2 : 0;
  }

  void Report(int game, const GameRecord& record, bool aRed) {
    std::lock_guard<std::mutex> hold(lock);
    // A game that ends after the verdict was in play when it fell: counting it would move the
    // totals and the ratio away from the ones the verdict was taken on.
    if (verdict != SprtVerdict::Continue) return;
    const int points = PointsForA(record, aRed);
    Trinomial& side = aRed ? asRed : asBlack;
    (points == 2 ? side.wins : points == 1 ? side.draws : side.losses) += 1;
    (points == 2 ? total.wins : points == 1 ? total.draws : total.losses) += 1;
    int& pair = pairScores[std::size_t(game / 2)];
    if (pair < 0) {
      pair = points;
    } else {
      pentanomial.counts[std::size_t(pair + points)] += 1;
    }
    if (record.failure != FailureKind::None) {
      ++failures;
      failureNotes.push_back("failure in game " + std::to_string(game + 1) + " (" + FailureName(record.failure) +
                             "): " + record.reason);
    }
    ++endings[record.failure != FailureKind::None ? std::string("failure: ") + FailureName(record.failure) : record.reason];
    ++finished;
    enginesMoves += long(record.moves.size());

    const std::size_t plies = record.opening.moves.size() + record.moves.size();
    if (terminal) std::fprintf(stderr, "\r\033[K");
    std::fprintf(stderr, "game %d/%d: %s (red) vs %s: %s %s, %zu moves; %s %d-%d-%d\n", game + 1, options.games,
                 record.redName.c_str(), record.blackName.c_str(), ResultText(record.outcome), record.reason.c_str(),
                 (plies + 1) / 2, options.engines[0].name.c_str(), total.wins, total.draws, total.losses);
    if (record.failure != FailureKind::None) {
      std::fprintf(stderr, "  failure (%s), last lines of %s:\n", FailureName(record.failure),
                   (record.offenderRed ? record.redName : record.blackName).c_str());
      for (const std::string& line : record.failureLines) std::fprintf(stderr, "    %s\n", line.c_str());
    }
    if (options.sprt && !stop.load()) {
      llr = SprtLlr(pentanomial, options.sprtBounds);
      verdict = JudgeSprt(pentanomial, options.sprtBounds);
      if (verdict != SprtVerdict::Continue) stop.store(true);
    }
    if (terminal) {
      const EloEstimate e = EstimateElo(total);
      const int running = std::max(0, std::min(nextGame.load(), options.games) - finished);
      std::fprintf(stderr, "[%d/%d, %d playing] %s %d-%d-%d elo %.1f +- %.1f", finished, options.games, running,
                   options.engines[0].name.c_str(), total.wins, total.draws, total.losses, e.elo, e.margin);
      if (options.sprt) std::fprintf(stderr, " llr %.2f", llr);
    }
    std::fflush(stderr);
    if (pgn != nullptr) {
      PgnContext context;
      context.date = Today();
      context.round = game + 1;
      const SearchLimit& limit = LimitOf(options, aRed ? 0 : 1);
      context.timeControl = TimeControlText(limit);
      const std::string text = FormatPgn(record, context);
      // A PGN that cannot be written ends the match: the games played so far are summarised.
      if ((std::fwrite(text.data(), 1, text.size(), pgn) != text.size() || std::fflush(pgn) != 0) &&
          writeError.empty()) {
        writeError = "cannot write " + options.pgnFile + ": " + std::strerror(errno);
        stop.store(true);
      }
    }
  }

  void PrintSummary() {
    const std::string& a = options.engines[0].name;
    const std::string& b = options.engines[1].name;
    std::printf("games %d of %d; %s as red %d-%d-%d, as black %d-%d-%d\n", finished, options.games, a.c_str(),
                asRed.wins, asRed.draws, asRed.losses, asBlack.wins, asBlack.draws, asBlack.losses);
    std::printf("endings:");
    bool first = true;
    for (const auto& [reason, count] : endings) {
      std::printf("%s %s %d", first ? "" : ",", reason.c_str(), count);
      first = false;
    }
    std::printf("\n");
    for (const std::string& note : failureNotes) std::printf("%s\n", note.c_str());
    if (pentanomial.Pairs() > 0) {
      const EloEstimate e = EstimateElo(pentanomial);
      std::printf("pentanomial %d-%d-%d-%d-%d (%d pairs): elo %.1f +- %.1f\n", pentanomial.counts[0],
                  pentanomial.counts[1], pentanomial.counts[2], pentanomial.counts[3], pentanomial.counts[4],
                  pentanomial.Pairs(), e.elo, e.margin);
    }
    if (options.sprt) {
      const SprtBounds& s = options.sprtBounds;
      llr = SprtLlr(pentanomial, s);
      const char* verdictText = verdict == SprtVerdict::AcceptH1   ? "H1 accepted"
                                : verdict == SprtVerdict::AcceptH0 ? "H0 accepted"
                                                                   : "no verdict";
      std::printf("sprt elo0=%g elo1=%g alpha=%g beta=%g: llr %.2f (bounds %.2f, %.2f), %s\n", s.elo0, s.elo1,
                  s.alpha, s.beta, llr, s.Lower(), s.Upper(), verdictText);
    }
    // The runner's own cost, apart from the engines' (children are not counted in RUSAGE_SELF).
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("moves %ld, runner cpu %.3f s, %.1f us a move\n", enginesMoves, cpu,
                enginesMoves > 0 ? cpu * 1e6 / double(enginesMoves) : 0.0);
    std::printf("%s\n", SummaryLine(a, b, total, failures).c_str());
    std::fflush(stdout);
  }

  const MatchOptions& options;
  std::vector<Opening> openings;
  std::vector<std::size_t> order;
  std::atomic<int> nextGame{0};
  std::atomic<bool> stop{false};
  bool terminal = false;
  std::FILE* pgn = nullptr;
  std::string writeError;  // the first failed write of the PGN

  std::mutex lock;
  Trinomial total, asRed, asBlack;
  std::vector<int> pairScores;  // A's half points in the first finished game of each pair
  Pentanomial pentanomial;
  int failures = 0;
  int finished = 0;
  long enginesMoves = 0;
  std::map<std::string, int> endings;
  std::vector<std::string> failureNotes;  // one line each, in the order the games finished
  double llr = 0;
  SprtVerdict verdict = SprtVerdict::Continue;
};

std::string ReadFile(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = bool(in);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string SummaryLine(const std::string& a, const std::string& b, const Trinomial& results, int failures) {
  const EloEstimate e = EstimateElo(results);
  const int games = results.Games();
  const double score = games > 0 ? 100.0 * (results.wins + 0.5 * results.draws) / games : 50.0;
  char text[512];
  std::snprintf(text, sizeof text, "%s vs %s: %d-%d-%d, score %.1f%%, elo %.1f +- %.1f, los %.1f%%, failures %d",
                a.c_str(), b.c_str(), results.wins, results.draws, results.losses, score, e.elo, e.margin,
                100 * LikelihoodOfSuperiority(results), failures);
  return text;
}

int RunMatch(const MatchOptions& options) {
  std::vector<Opening> openings;
  if (options.openingsFile.empty()) {
    openings = DefaultOpenings();
  } else {
    bool ok = false;
    const std::string text = ReadFile(options.openingsFile, ok);
    if (!ok) {
      std::fprintf(stderr, "zemtool match: cannot read %s\n", options.openingsFile.c_str());
      return 2;
    }
    std::string error;
    openings = ParseOpenings(text, error);
    if (!error.empty()) {
      std::fprintf(stderr, "zemtool match: %s: %s\n", options.openingsFile.c_str(), error.c_str());
      return 2;
    }
  }
  InstallChildGuards();
  // Each engine is started once before the match, so that a wrong path or a silent engine is
  // reported at once and not as a failure in every game.
  for (int i = 0; i < 2; ++i) {
    std::unique_ptr<EngineClient> client = MakeEngineClient(options.engines[i]);
    std::string problem = client->Start();
    if (problem.empty()) problem = client->NewGame(false);
    const char* which = i == 0 ? "A" : "B";
    if (!problem.empty()) {
      std::fprintf(stderr, "zemtool match: engine %s (%s): %s\n", which, options.engines[i].name.c_str(), problem.c_str());
      return 1;
    }
    // Engines ignore options they do not know, so a misspelt one would pass unnoticed.
    for (const std::string& name : client->UnannouncedOptions()) {
      std::fprintf(stderr, "zemtool match: warning: engine %s (%s) does not announce option %s\n", which,
                   options.engines[i].name.c_str(), name.c_str());
    }
  }
  MatchRun run(options, std::move(openings));
  std::string error;
  if (!run.OpenPgn(error)) {
    std::fprintf(stderr, "zemtool match: %s\n", error.c_str());
    return 2;
  }
  return run.Run() ? 0 : 3;
}

int RunMatchCommand(int argc, char** argv) {
  if (argc == 1 && (std::string(argv[0]) == "--help" || std::string(argv[0]) == "-h")) {
    std::printf("%s", MatchUsage);
    return 0;
  }
  MatchOptions options;
  const std::string problem = ParseMatchOptions(argc, argv, options);
  if (!problem.empty()) {
    std::fprintf(stderr, "zemtool match: %s\n%s", problem.c_str(), MatchUsage);
    return 2;
  }
  return RunMatch(options);
}

}  // namespace zem::match
