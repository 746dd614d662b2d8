/*
 * Turns the words of a match command line into MatchOptions in one pass from left to right, which
 * stops at the first problem and returns it as text; an empty string means success.
 * ParseTimeControl, ParseCount and ParseEngine follow the same rule, so their problem texts travel
 * up unchanged. The words after --engine go to ParseEngine, which ParseEngineSettings also opens
 * to other files. Checks that need the whole line, such as two engines and a limit for both, wait
 * until the pass is over. Fields whose option is absent keep the caller's values, and after a
 * problem the options may be half filled.
 */
#include "match/match_options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "match/engine/engine_client.h"
#include "support/whole_number.h"

namespace zem::match {

// A const at namespace scope is local to its file unless declared extern first, so the header
// included above is what lets other files link to this text.
const char* const MatchUsage =
    "usage: zemtool match --engine cmd=PATH [args=\"...\"] [name=N] [proto=ucci|uci] [dir=DIR]\n"
    "                           [init=\"LINE\"]... [ranks=0|1] [units=auto|ms|s]\n"
    "                           [tc=BASE+INC|MOVES/BASE] [depth=N] [movetime=MS]\n"
    "                     --engine ... (the second engine, B)\n"
    "                     [--tc BASE+INC | --tc MOVES/BASE | --depth N | --movetime MS]\n"
    "                     [--games N] [--concurrency K] [--openings FILE] [--seed N] [--reuse]\n"
    "                     [--max-moves N] [--max-game N] [--margin MS] [--timeout S]\n"
    "                     [--resign SCORE MOVES] [--draw SCORE MOVES] [--pgn FILE [--pgn-overwrite]]\n"
    "                     [--sprt elo0=E0 elo1=E1 [alpha=A] [beta=B]]\n"
    "                     [--shard K/N] [--results FILE]\n"
    "       zemtool match --merge FILE...\n";

namespace {

// The whole text must be the number: "12x", an empty text, a leading space or plus sign, and a
// value too large for i64 are all refused.
bool ParseInteger(std::string_view text, i64& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && ptr == end;
}

// strtod needs a terminated string, which a string_view does not promise, hence the copy. An empty
// text has to be refused first, because strtod would stop at the terminator at once and the end
// test below would pass. The isfinite test turns away "inf", "nan" and numbers too large for a
// double.
bool ParseNumber(std::string_view text, double& value) {
  if (text.empty()) return false;
  const std::string copy(text);
  char* end = nullptr;
  value = std::strtod(copy.c_str(), &end);
  return *end == '\0' && std::isfinite(value);
}

// Any time the runner is given, in seconds: a day at most, so that clocks, deadlines and the
// sums of increments stay far inside the clock's range.
constexpr double MaxSeconds = 86400;
const std::string TimeRange = "at most " + std::to_string(i64(MaxSeconds)) + " s";

// Bad and OutOfRange are kept apart so that the caller can name the permitted range when the text
// was a proper number.
enum class SecondsRead { Ok, Bad, OutOfRange };

// Writes ms on Ok and leaves it alone otherwise. The range is tested before the conversion, so the
// rounded value always fits. Rounding can give 0 for a positive time: "0.0004" becomes 0 ms, so
// callers that need a positive time must test ms and not the text.
SecondsRead ParseSecondsAsMs(std::string_view text, i64& ms) {
  double seconds = 0;
  if (!ParseNumber(text, seconds) || seconds < 0) return SecondsRead::Bad;
  if (seconds > MaxSeconds) return SecondsRead::OutOfRange;
  ms = std::llround(seconds * 1000);
  return SecondsRead::Ok;
}

// BASE+INC (seconds) or MOVES/BASE.
std::string ParseTimeControl(std::string_view text, SearchLimit& limit) {
  // Starts from an empty limit, so nothing of an earlier time control, depth or move time
  // survives. "40/60" gives movesPerPeriod 40 and baseMs 60000; "10+0.1" gives baseMs 10000 and
  // incrementMs 100.
  limit = SearchLimit{};
  std::string quoted = "\"";
  quoted.append(text).append("\"");
  const std::string bad = "bad time control " + quoted + " (BASE+INC or MOVES/BASE, in seconds)";
  auto seconds = [&](std::string_view part, i64& ms, bool positive) -> std::string {
    switch (ParseSecondsAsMs(part, ms)) {
      case SecondsRead::OutOfRange:
        return "time control " + quoted + " out of range: each time " + TimeRange;
      case SecondsRead::Bad:
        return bad;
      default:
        // The base must still be above zero after rounding to milliseconds; an increment of 0 is
        // accepted.
        return positive && ms <= 0 ? bad : std::string();
    }
  };
  // The slash is looked for first, and what follows it must be one plain number: "40/60+1" fails
  // because "60+1" does not parse as a time.
  if (const std::size_t slash = text.find('/'); slash != std::string_view::npos) {
    i64 moves = 0;
    if (!ParseInteger(text.substr(0, slash), moves) || moves <= 0 || moves > 1000) return bad;
    limit.movesPerPeriod = i32(moves);
    return seconds(text.substr(slash + 1), limit.baseMs, true);
  }
  const std::size_t plus = text.find('+');
  // Without a plus sign, plus is npos and substr takes the whole text, so "10" is a base of ten
  // seconds with no increment.
  if (std::string problem = seconds(text.substr(0, plus), limit.baseMs, true); !problem.empty()) return problem;
  if (plus != std::string_view::npos) return seconds(text.substr(plus + 1), limit.incrementMs, false);
  return {};
}

// The bounds are cast to unsigned, so low and high must not be negative. On a problem value keeps
// what it held, which is 0 for the callers here that pass a fresh counter.
std::string ParseCount(std::string_view name, std::string_view text, i64 low, i64 high, i64& value) {
  u64 number = 0;
  std::string problem = ReadWholeNumber(name, text, u64(low), u64(high), number);
  if (problem.empty()) value = i64(number);
  return problem;
}

// The part after the last slash, so "bin/engine" gives "engine"; a path without a slash is
// returned whole.
std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Applies the settings in the order given: a repeated key replaces the earlier value, except init,
// which adds another line. The engine may be partly filled when a problem is returned.
std::string ParseEngine(char** words, int count, EngineConfig& engine) {
  for (int i = 0; i < count; ++i) {
    const std::string_view word = words[i];
    // Splits at the first equals sign, so a value may hold more of them, as in init="setoption
    // a=b".
    const std::size_t equals = word.find('=');
    if (equals == std::string_view::npos) return "engine setting \"" + std::string(word) + "\" is not KEY=VALUE";
    const std::string_view key = word.substr(0, equals);
    const std::string value(word.substr(equals + 1));
    if (key == "cmd") {
      engine.command = value;
    } else if (key == "args") {
      engine.args = SplitWords(value);
    } else if (key == "name") {
      engine.name = value;
    } else if (key == "proto") {
      if (value != "ucci" && value != "uci") return "proto must be ucci or uci, not \"" + value + "\"";
      engine.protocol = value == "uci" ? Protocol::Uci : Protocol::Ucci;
    } else if (key == "dir") {
      engine.directory = value;
    } else if (key == "init") {
      engine.initLines.push_back(value);
    } else if (key == "ranks") {
      if (value != "0" && value != "1") return "ranks must be 0 or 1, not \"" + value + "\"";
      engine.ranksFromOne = value == "1";
    } else if (key == "units") {
      if (value != "auto" && value != "ms" && value != "s") return "units must be auto, ms or s, not \"" + value + "\"";
      engine.units = value == "ms" ? TimeUnits::Milliseconds : value == "s" ? TimeUnits::Seconds : TimeUnits::Auto;
    } else if (key == "tc" || key == "depth" || key == "movetime") {
      // A fresh limit for each of these keys makes the last one win outright: "depth=8
      // movetime=500" leaves a move time and no depth.
      SearchLimit limit;
      std::string problem;
      i64 n = 0;
      if (key == "tc") {
        problem = ParseTimeControl(value, limit);
      } else if (key == "depth") {
        problem = ParseCount("depth", value, 1, 100, n);
        limit.depth = i32(n);
      } else {
        problem = ParseCount("movetime", value, 1, 86400000, n);
        limit.moveTimeMs = n;
      }
      if (!problem.empty()) return problem;
      // Setting the optional marks this engine as having its own limit, which LimitOf prefers to
      // the common one.
      engine.limit = limit;
    } else {
      return "unknown engine setting \"" + std::string(key) + "\"";
    }
  }
  if (engine.command.empty()) return "an engine needs cmd=PATH";
  // The name is filled in after the loop, so that name= and cmd= may come in either order.
  if (engine.name.empty()) engine.name = BaseName(engine.command);
  return {};
}

}  // namespace

std::string ParseEngineSettings(char** words, int count, EngineConfig& engine) {
  return ParseEngine(words, count, engine);
}

// argv must begin with the first option, not with the program's name, since the scan starts at
// index 0.
std::string ParseMatchOptions(int argc, char** argv, MatchOptions& options) {
  int engineCount = 0;
  bool limitGiven = false;
  // Moves i onto the value it returns, so the main loop's own step then goes on to the next
  // option. At the end of the line it sets the problem and leaves i alone; callers test the
  // problem before they parse the value.
  auto valueOf = [&](int& i, std::string_view name, std::string& problem) -> std::string_view {
    if (i + 1 >= argc) {
      problem = std::string(name) + " needs a value";
      return {};
    }
    return argv[++i];
  };
  for (int i = 0; i < argc; ++i) {
    const std::string_view word = argv[i];
    std::string problem;
    i64 n = 0;
    if (word == "--engine") {
      // The engine's settings run up to the next word that starts with "--" or the end of the
      // line.
      int end = i + 1;
      while (end < argc && std::string_view(argv[end]).rfind("--", 0) != 0) ++end;
      if (engineCount == 2) return "--engine given more than twice";
      problem = ParseEngine(argv + i + 1, end - i - 1, options.engines[engineCount++]);
      // One before the end, because the loop's increment follows.
      i = end - 1;
    } else if (word == "--tc") {
      const std::string_view value = valueOf(i, word, problem);
      if (problem.empty()) problem = ParseTimeControl(value, options.limit);
      limitGiven = true;
    } else if (word == "--depth") {
      const std::string_view value = valueOf(i, word, problem);
      if (problem.empty()) problem = ParseCount(word, value, 1, 100, n);
      // Clears a limit from an earlier --tc or --movetime, so the last of the three options
      // counts. If the count was bad, n is 0 here, but the problem is returned at the end of this
      // pass of the loop.
      options.limit = SearchLimit{};
      options.limit.depth = i32(n);
      limitGiven = true;
    } else if (word == "--movetime") {
      const std::string_view value = valueOf(i, word, problem);
      if (problem.empty()) problem = ParseCount(word, value, 1, 86400000, n);
      options.limit = SearchLimit{};
      options.limit.moveTimeMs = n;
      limitGiven = true;
    } else if (word == "--games") {
      const std::string_view value = valueOf(i, word, problem);
      if (problem.empty()) problem = ParseCount(word, value, 1, 100000000, n);
      options.games = i32(n);
    } else if (word == "--concurrency") {
      const std::string_view value = valueOf(i, word, problem);
      if (problem.empty()) problem = ParseCount(word, value, 1, 256, n);
      options.concurrency = i32(n);
    } else if (word == "--openings") {
      const std::string_view value = valueOf(i, word, problem);
      options.openingsFile = std::string(value);
    } else if (word == "--seed") {
      const std::string_view value = valueOf(i, word, problem);
      if (problem.empty()) problem = ParseCount(word, value, 0, INT64_MAX, n);
      options.seed = u64(n);
      // Giving a seed is what turns shuffling on, even when the seed is 0.
      options.shuffle = true;
    } else if (word == "--reuse") {
      options.reuse = true;
    } else if (word == "--max-moves" || word == "--max-game") {
      const std::string_view value = valueOf(i, word, problem);
      // Zero is within range because it switches the limit off in RuleLimits.
      if (problem.empty()) problem = ParseCount(word, value, 0, 100000, n);
      (word == "--max-moves" ? options.game.rules.movesWithoutCapture : options.game.rules.gameMoves) = i32(n);
    } else if (word == "--margin") {
      const std::string_view value = valueOf(i, word, problem);
      if (problem.empty()) problem = ParseCount(word, value, 0, 3600000, options.game.marginMs);
    } else if (word == "--timeout") {
      const std::string_view value = valueOf(i, word, problem);
      if (problem.empty()) {
        const SecondsRead read = ParseSecondsAsMs(value, options.game.replyTimeoutMs);
        if (read == SecondsRead::OutOfRange) problem = "--timeout out of range: " + TimeRange;
        // The test on the stored milliseconds catches "0" and times that round down to it, such as
        // "0.0001".
        if (read == SecondsRead::Bad || options.game.replyTimeoutMs <= 0) problem = "bad value for --timeout";
      }
    } else if (word == "--resign" || word == "--draw") {
      ScoreRule& rule = word == "--resign" ? options.game.resign : options.game.draw;
      // valueOf fetches one word, so this option checks for its two values itself and steps over
      // both below.
      if (i + 2 >= argc) return std::string(word) + " needs SCORE and MOVES";
      i64 score = 0;
      problem = ParseCount(word, argv[i + 1], 0, 100000, score);
      if (problem.empty()) problem = ParseCount(word, argv[i + 2], 1, 10000, n);
      rule = {i32(score), i32(n)};
      i += 2;
    } else if (word == "--pgn") {
      options.pgnFile = std::string(valueOf(i, word, problem));
    } else if (word == "--pgn-overwrite") {
      options.pgnOverwrite = true;
    } else if (word == "--results") {
      options.resultsFile = std::string(valueOf(i, word, problem));
    } else if (word == "--shard") {
      const std::string_view value = valueOf(i, word, problem);
      const std::size_t slash = value.find('/');
      i64 k = 0, slices = 0;
      // An earlier problem is kept and ends the test at once. The slash is checked before the
      // parts are cut, and k is compared with slices after both have parsed: "2/4" passes, "5/4"
      // and "0/4" do not.
      if (problem.empty() &&
          (slash == std::string_view::npos || !ParseInteger(value.substr(0, slash), k) ||
           !ParseInteger(value.substr(slash + 1), slices) || slices < 1 || slices > 100000 || k < 1 || k > slices)) {
        problem = "bad value \"" + std::string(value) + "\" for --shard (K/N with 1 <= K <= N)";
      }
      options.shard = i32(k);
      options.shards = i32(slices);
    } else if (word == "--sprt") {
      options.sprt = true;
      bool elo0 = false, elo1 = false;
      // Takes settings until the next word that starts with "--". A negative bound such as elo0=-5
      // does not end the list, since its word starts with the key.
      while (i + 1 < argc && std::string_view(argv[i + 1]).rfind("--", 0) != 0) {
        const std::string_view item = argv[++i];
        const std::size_t equals = item.find('=');
        double value = 0;
        if (equals == std::string_view::npos || !ParseNumber(item.substr(equals + 1), value)) {
          return "bad --sprt setting \"" + std::string(item) + "\"";
        }
        const std::string_view key = item.substr(0, equals);
        if (key == "elo0") {
          options.sprtBounds.elo0 = value;
          elo0 = true;
        } else if (key == "elo1") {
          options.sprtBounds.elo1 = value;
          elo1 = true;
        } else if (key == "alpha" && value > 0 && value < 0.5) {
          options.sprtBounds.alpha = value;
        } else if (key == "beta" && value > 0 && value < 0.5) {
          options.sprtBounds.beta = value;
        } else {
          return "bad --sprt setting \"" + std::string(item) + "\"";
        }
      }
      // Both bounds must be given on the line, because the flags and not the stored values show
      // that they were.
      if (!elo0 || !elo1 || options.sprtBounds.elo1 <= options.sprtBounds.elo0) {
        return "--sprt needs elo0=E0 elo1=E1 with E0 < E1";
      }
    } else {
      return "unknown argument \"" + std::string(word) + "\"";
    }
    // The shared exit for branches that set a problem; values they stored on the way do not matter
    // after it.
    if (!problem.empty()) return problem;
  }
  if (engineCount != 2) return "give two engines with --engine";
  for (int i = 0; i < 2; ++i) {
    // The flag is needed because LimitOf falls back to options.limit without asking whether it was
    // set. The common limit may be missing if both engines bring their own.
    if (!limitGiven && !options.engines[i].limit) return "give a limit: --tc, --depth or --movetime";
  }
  // Two copies of one engine would otherwise look the same in reports; "x" and "x" become "x" and
  // "x-2".
  if (options.engines[0].name == options.engines[1].name) options.engines[1].name += "-2";
  return {};
}

}  // namespace zem::match
