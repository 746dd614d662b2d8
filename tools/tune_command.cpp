// zemtool tune: SPSA over the tunable numbers of the search (search/tunable_params.h), its games
// played by the match runner (tune/).
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "match/match_options.h"
#include "search/tunable_params.h"
#include "support/read_file.h"
#include "tools/arguments.h"
#include "tools/subcommands.h"
#include "tune/spsa.h"
#include "tune/tune_match.h"

namespace zem::tools {

namespace {

// Joins the names in table order with ", ". The usage text and the refusal in NewState both call
// it, so the names they offer come from the same table.
std::string TunableNames() {
  std::string names;
  for (const TunableParam& param : TunableParams) names += (names.empty() ? "" : ", ") + std::string(param.name);
  return names;
}

// Built at program start, not at compile time, because it calls TunableNames; the tunable table
// has to be initialised by then.
const std::string TuneUsage =
    "usage: zemtool tune --engine cmd=PATH [KEY=VALUE...] --state FILE --iterations N\n"
    "                    (--tc BASE+INC | --tc MOVES/BASE | --depth N | --movetime MS)\n"
    "                    [--params NAME,NAME...] [--pairs N] [--seed S] [--stability A]\n"
    "                    [--dir DIR] [--shard K/N] [--concurrency K] [--openings FILE] [--reuse]\n"
    "                    [--max-moves N] [--max-game N] [--margin MS] [--timeout S]\n"
    "                    [--resign SCORE MOVES] [--draw SCORE MOVES]\n"
    "       zemtool tune --state FILE --show\n"
    "Each iteration plays --pairs game pairs (default 1) of the values moved up against the values\n"
    "moved down, through the match runner, with the engine started as `PATH --tune` in UCI; the\n"
    "state FILE is written after every iteration and a run given it again goes on from it.\n"
    "--params: the numbers tuned, from " +
    TunableNames() +
    " (default all).\n"
    "--seed (default 1) draws the signs and the openings; --stability is the gain schedule's A\n"
    "(default a tenth of --iterations). Both, and --params, are taken when the state file is made.\n"
    "--dir holds each iteration's results files (default FILE.games); with --shard K/N every\n"
    "machine runs the same command with its own state file and a shared --dir, and plays slice K\n"
    "of each iteration's games.\n";

// What the command line gave. The optional fields keep "not given" apart from a given value, since
// the defaults are filled in only when a new state is made.
struct TuneArguments {
  std::string stateFile;
  // The total to reach, not a number to add: with a file already at 150, --iterations 200 plays 50
  // more. 0 means not given, as the parser takes nothing below 1.
  i32 iterations = 0;
  bool show = false;
  std::vector<std::string> params;  // empty: all, or the state file's
  // Without a value a new run uses 1, and a resumed run keeps the file's seed unchecked.
  std::optional<u64> seed;
  std::optional<i32> stability;
  tune::TuneGames games;
};

// Splits at each comma and keeps empty pieces: "a,,b" gives "a", "" and "b", and an empty text
// gives one empty name rather than none.
std::vector<std::string> SplitNames(std::string_view text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    // At the last piece comma is npos, so the length asked for runs past the end and substr cuts
    // it to what is left.
    names.emplace_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) return names;
    start = comma + 1;
  }
}

// Empty on success, else the problem.
std::string ParseTuneArguments(int argc, char** argv, TuneArguments& args) {
  // Words this parser does not know are gathered in matchWords for the match runner's parser. The
  // engine's own words wait in engineWords, because they are needed twice at the end.
  std::vector<std::string> matchWords, engineWords;
  bool engineGiven = false, limitGiven = false;
  for (int i = 0; i < argc; ++i) {
    const std::string_view word = argv[i];
    const bool hasValue = i + 1 < argc;
    std::string problem;
    if (word == "--engine") {
      if (engineGiven) return "--engine given more than once (the tuner plays the engine against itself)";
      // The words that follow belong to the engine up to the next one that starts with "--"; rfind
      // from position 0 can match only at the start, which makes it a prefix test.
      engineGiven = true;
      while (i + 1 < argc && std::string_view(argv[i + 1]).rfind("--", 0) != 0) engineWords.push_back(argv[++i]);
    } else if (word == "--state" || word == "--dir" || word == "--params" || word == "--shard") {
      if (!hasValue) return MissingValue(word);
      const std::string value = argv[++i];
      if (word == "--state") args.stateFile = value;
      if (word == "--dir") args.games.directory = value;
      if (word == "--params") args.params = SplitNames(value);
      if (word == "--shard") {
        const std::size_t slash = value.find('/');
        int k = 0, n = 0;
        const std::string bad = "--shard takes K/N with 1 <= K <= N <= 1000, not \"" + value + "\"";
        if (slash == std::string::npos) return bad;
        const std::string ks = value.substr(0, slash), ns = value.substr(slash + 1);
        // N is read first because it is the upper bound for K: "3/2" sets n to 2, and 3 then falls
        // outside 1 to 2. Whatever ReadNumber reports is replaced by the one message that shows
        // the whole K/N form.
        if (!ReadNumber("--shard", ns.c_str(), 1, 1000, n).empty() ||
            !ReadNumber("--shard", ks.c_str(), 1, n, k).empty()) {
          return bad;
        }
        // Stored only after both halves have passed, so the shard and its count change together.
        args.games.shard = k;
        args.games.shards = n;
      }
    } else if (word == "--iterations" || word == "--pairs" || word == "--stability") {
      if (!hasValue) return MissingValue(word);
      int n = 0;
      const bool pairs = word == "--pairs";
      // Only --stability may be 0. Pairs stop at 10000, the other two at 1000000. The number is
      // stored below even when there is a problem, but the check at the end of the loop body then
      // returns before it is used.
      problem = ReadNumber(word, argv[++i], word == "--stability" ? 0 : 1, pairs ? 10000 : 1000000, n);
      if (word == "--iterations") args.iterations = n;
      if (pairs) args.games.pairs = n;
      if (word == "--stability") args.stability = n;
    } else if (word == "--seed") {
      if (!hasValue) return MissingValue(word);
      u64 seed = 0;
      problem = ReadNumber(word, argv[++i], u64(0), u64(INT64_MAX), seed);
      args.seed = seed;
    } else if (word == "--show") {
      args.show = true;
    } else if (word == "--games" || word == "--results" || word == "--sprt" || word == "--pgn" ||
               word == "--pgn-overwrite") {
      // Refused here because the branch below would otherwise hand these words on to the match
      // parser.
      return std::string(word) +
             " is not a tune argument: each iteration plays --pairs pairs into its own results file";
    } else {
      // Only notes that a limit was named. Its value arrives as the next word and lands here too,
      // so "--depth 6" reaches the match parser as two words in their original order.
      if (word == "--tc" || word == "--depth" || word == "--movetime") limitGiven = true;
      matchWords.emplace_back(word);
    }
    if (!problem.empty()) return problem;
  }
  if (args.stateFile.empty()) return "give the state file with --state";
  // Showing needs nothing but the state file, so the match words stay unparsed and the directory
  // may stay empty; RunTune returns before using either.
  if (args.show) return {};
  if (!engineGiven) return "give the engine with --engine cmd=PATH";
  if (args.iterations == 0) return "give the iterations with --iterations";
  if (!limitGiven) return "give a limit: --tc, --depth or --movetime";
  // The match runner reads the rest, the engine given as both of its engines.
  for (int side = 0; side < 2; ++side) {
    // With "--depth 6 --engine cmd=x" the match parser sees "--depth 6 --engine cmd=x --engine
    // cmd=x".
    matchWords.emplace_back("--engine");
    matchWords.insert(matchWords.end(), engineWords.begin(), engineWords.end());
  }
  // The parser takes an argv-style array, so these pointers go straight into the strings of
  // matchWords. That vector must not be changed until the parser has returned.
  std::vector<char*> words;
  for (std::string& w : matchWords) words.push_back(w.data());
  if (std::string problem = match::ParseMatchOptions(int(words.size()), words.data(), args.games.match);
      !problem.empty()) {
    return problem;
  }
  // The state file has been checked to be non-empty by now: "run.txt" gives "run.txt.games".
  if (args.games.directory.empty()) args.games.directory = args.stateFile + ".games";
  return {};
}

// A new run's state: the chosen numbers at the table's values.
std::string NewState(const TuneArguments& args, tune::SpsaState& state) {
  state.seed = args.seed.value_or(1);
  // Whole-number division: 200 iterations give 20, and fewer than 10 give 0.
  state.schedule.stability = args.stability.value_or(args.iterations / 10);
  // An empty set stands for all the parameters. A name given twice counts once.
  std::set<std::string> wanted(args.params.begin(), args.params.end());
  for (const std::string& name : args.params) {
    // All names are checked before the first parameter is added, so a refusal leaves the state
    // without any.
    if (FindTunable(name) == nullptr) return "--params takes names from " + TunableNames() + ", not \"" + name + "\"";
  }
  // Walking the table, not the command line, puts the parameters in table order. Their position
  // matters later, because Perturbation picks each one's sign by index.
  for (const TunableParam& param : TunableParams) {
    if (!wanted.empty() && !wanted.count(param.name)) continue;
    state.params.push_back({param.name, double(TunableDefault(param)), param.min, param.max, param.c, param.a});
  }
  return {};
}

// What the state file was made with must not be given otherwise on going on.
std::string StateDifference(const TuneArguments& args, const tune::SpsaState& state) {
  // Another seed would draw other signs for the iterations still to come, so a given one has to
  // equal the file's. One that was not given raises no objection.
  if (args.seed && *args.seed != state.seed)
    return "--seed " + std::to_string(*args.seed) + " (the file's is " + std::to_string(state.seed) + ")";
  if (args.params.empty()) return {};
  std::vector<std::string> names;
  for (const tune::SpsaParam& param : state.params) names.push_back(param.name);
  if (names != args.params) return "--params (the file tunes another set)";
  return {};
}

std::string Values(const tune::SpsaState& state) {
  std::string text;
  for (const tune::SpsaParam& param : state.params) {
    // snprintf cuts an item at 95 characters, so a long name is shortened and cannot overrun the
    // buffer.
    char item[96];
    std::snprintf(item, sizeof item, "  %s %.2f", param.name.c_str(), param.theta);
    text += item;
  }
  return text;
}

// The values as the large row of the level table spells them.
void PrintTableValues(const tune::SpsaState& state) {
  std::printf("values after %d iteration%s, as the large row of search/pruning.h spells them:\n", state.iteration,
              state.iteration == 1 ? "" : "s");
  // RoundedTheta keeps the order of state.params, which is why one index serves for both the value
  // and its name.
  const std::vector<i32> values = tune::RoundedTheta(state);
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::printf("                 .%s = %d,\n", state.params[i].name.c_str(), values[i]);
  }
}

}  // namespace

// Loads or makes the state, saves it, then lets RunSpsa drive the games. Arguments or a state file
// that cannot be used end with UsageStatus, a directory, file or output that cannot be written
// with 3, and a failed iteration with the status PlayIteration gave.
int RunTune(int argc, char** argv) {
  if (AsksForHelp(argc, argv)) return PrintHelp(TuneUsage);
  TuneArguments args;
  if (std::string problem = ParseTuneArguments(argc, argv, args); !problem.empty()) {
    return RefuseArguments("tune", problem, TuneUsage);
  }
  tune::SpsaState state;
  std::string text;
  // Whether the file could be read decides between going on and starting anew; with --show there
  // is no new start.
  const bool resuming = ReadFile(args.stateFile, text);
  if (resuming) {
    std::string problem = tune::ParseState(text, state);
    // --show skips the comparison, so it prints a file whatever --seed or --params were given
    // beside it.
    if (problem.empty() && !args.show) {
      if (std::string differs = StateDifference(args, state); !differs.empty())
        problem = "it was made with another " + differs;
    }
    if (!problem.empty()) {
      std::fprintf(stderr, "zemtool tune: cannot go on from %s: %s; the file is left as it is\n",
                   args.stateFile.c_str(), problem.c_str());
      return UsageStatus;
    }
  } else if (args.show) {
    std::fprintf(stderr, "zemtool tune: cannot read %s\n", args.stateFile.c_str());
    return UsageStatus;
  } else if (std::string problem = NewState(args, state); !problem.empty()) {
    return RefuseArguments("tune", problem, TuneUsage);
  }
  if (args.show) {
    PrintTableValues(state);
    return 0;
  }
  std::error_code made;
  // A directory that already exists is no error, which a resumed run relies on. With the
  // error_code overload a failure is reported below and not thrown.
  std::filesystem::create_directories(args.games.directory, made);
  if (made) {
    std::fprintf(stderr, "zemtool tune: cannot make %s: %s\n", args.games.directory.c_str(), made.message().c_str());
    return 3;
  }
  // Written before the first game, so that a run stopped at once goes on with the same seed.
  if (std::string problem = tune::WriteStateFile(args.stateFile, state); !problem.empty()) {
    std::fprintf(stderr, "zemtool tune: %s\n", problem.c_str());
    return 3;
  }
  if (resuming)
    std::printf("going on from %s after %d iterations:%s\n", args.stateFile.c_str(), state.iteration,
                Values(state).c_str());
  std::fflush(stdout);
  // RunSpsa returns nothing, so both callbacks leave the reason for an early stop here. It stays 0
  // when the target is reached.
  int status = 0;
  tune::RunSpsa(
      state, args.iterations,
      [&](const tune::SpsaPoint& point) -> std::optional<double> {
        const tune::IterationOutcome outcome = tune::PlayIteration(args.games, state, point);
        // An empty result makes RunSpsa stop before it changes the state. The file still holds the
        // last finished iteration, and the next run plays this one again with the same signs.
        if (!outcome.result) {
          std::fprintf(stderr, "zemtool tune: %s\n", outcome.problem.c_str());
          status = outcome.status;
        }
        return outcome.result;
      },
      [&](const tune::SpsaState& now, const tune::SpsaPoint& point, double result) {
        // Saved before the progress line is printed, so an iteration reported as done is already
        // in the file. Returning false ends the run.
        if (std::string problem = tune::WriteStateFile(args.stateFile, now); !problem.empty()) {
          std::fprintf(stderr, "zemtool tune: %s\n", problem.c_str());
          status = 3;
          return false;
        }
        // Iterations count from 0 inside and from 1 in print. A pair is two games, so 8 pairs show
        // as 16.
        std::printf("iteration %d/%d  result %+.3f over %d games%s\n", point.iteration + 1, args.iterations, result,
                    2 * args.games.pairs, Values(now).c_str());
        std::fflush(stdout);
        return true;
      });
  // A file already at or past --iterations plays nothing, leaves status at 0 and goes straight to
  // the table.
  if (status != 0) return status;
  PrintTableValues(state);
  // A failed flush, as on a full disk, turns into status 3, so that lost output does not pass for
  // success.
  return std::fflush(stdout) == 0 ? 0 : 3;
}

}  // namespace zem::tools
