/*
 * Combines the results files of a match's slices into one scoreboard and prints its summary. Each
 * file is read and parsed first, then all are checked against one another while pointers to their
 * games are gathered. Counting starts only once every check has passed, so a refused merge leaves
 * the board empty and prints no summary.
 */
#include "match/results/results_merge.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "match/report/match_report.h"
#include "support/read_file.h"

namespace zem::match {

// files and names run in parallel: names[f] is what messages call files[f]. Nothing here requires
// every slice to be present.
std::string MergeSlices(const std::vector<ResultsFile>& files, const std::vector<std::string>& names, Scoreboard& board,
                        double& runnerCpuSeconds) {
  board = Scoreboard{};
  runnerCpuSeconds = 0;
  if (files.empty()) return "no results files";
  const ResultsHeading& first = files[0].heading;
  // The first file that records its play settings is the one the others are held to.
  const auto played =
      std::find_if(files.begin(), files.end(), [](const ResultsFile& file) { return file.heading.play; });
  // Both maps keep the first file seen, since emplace does not replace an entry, so a clash can
  // name the earlier file.
  std::map<i32, std::size_t> sliceFile;  // slice -> file
  std::map<i32, std::size_t> gameFile;   // game -> file
  std::vector<const ScoredGame*> games;
  for (std::size_t f = 0; f < files.size(); ++f) {
    const ResultsHeading& h = files[f].heading;
    if (!h.SameMatch(first)) {
      return names[f] + ": not a slice of the same match as " + names[0] + " (" +
             HeadingDifferences(h, first, "in " + names[f], "in " + names[0], true) + ")";
    }
    // A file without play settings passes unchecked here; MergeResults lists such files in a note.
    if (h.play && played != files.end()) {
      const std::string& playedName = names[std::size_t(played - files.begin())];
      const std::string differences =
          PlayDifferences(*h.play, *played->heading.play, "in " + names[f], "in " + playedName);
      if (!differences.empty()) {
        return names[f] + ": not played under the same settings as " + playedName + " (" + differences + ")";
      }
    }
    const std::string slice = SliceName(h);
    if (const auto [at, fresh] = sliceFile.emplace(h.shard, f); !fresh) {
      return names[at->second] + " and " + names[f] + " are both slice " + slice;
    }
    for (const ScoredGame& game : files[f].games) {
      // Game indices count from 0 and messages from 1: with 3 slices, index 8 is in pair 4, and 4
      // % 3 = 1 puts it in slice 2; elsewhere it is refused as game 9.
      if (!InSlice(h, game.game)) {
        return names[f] + ": game " + std::to_string(game.game + 1) + " is not in slice " + slice;
      }
      if (const auto [at, fresh] = gameFile.emplace(game.game, f); !fresh) {
        return "game " + std::to_string(game.game + 1) + " is in " + names[at->second] +
               (at->second == f ? " twice" : " and in " + names[f]);
      }
      // The pointers stay valid because files is not changed during the merge.
      games.push_back(&game);
    }
    runnerCpuSeconds += files[f].runnerCpuSeconds;
  }
  // File order is the order games ended or slices were given; a ratio test depends on the order of
  // counting, so the schedule's order is restored first.
  std::sort(games.begin(), games.end(), [](const ScoredGame* x, const ScoredGame* y) { return x->game < y->game; });
  for (const ScoredGame* game : games) {
    if (first.sprt) {
      CountUnderTest(board, *game, *first.sprt);
    } else {
      AddGame(board, *game);
    }
  }
  return {};
}

int MergeResults(const std::vector<std::string>& paths) {
  if (paths.empty()) {
    std::fprintf(stderr, "zemtool match: --merge needs the results files of the slices\n");
    return 2;
  }
  std::vector<ResultsFile> files(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::string text;
    if (!ReadFile(paths[i], text)) {
      std::fprintf(stderr, "zemtool match: cannot read %s: %s\n", paths[i].c_str(), std::strerror(errno));
      return 2;
    }
    if (const std::string problem = ParseResults(text, files[i]); !problem.empty()) {
      std::fprintf(stderr, "zemtool match: %s: %s\n", paths[i].c_str(), problem.c_str());
      return 2;
    }
  }
  Scoreboard board;
  double cpu = 0;
  if (const std::string problem = MergeSlices(files, paths, board, cpu); !problem.empty()) {
    std::fprintf(stderr, "zemtool match: %s\n", problem.c_str());
    return 2;
  }
  std::vector<std::string> unchecked;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!files[i].heading.play) unchecked.push_back(paths[i]);
  }
  // Goes to stderr, keeping stdout to the summary, and leaves the exit status alone.
  if (!unchecked.empty()) std::fprintf(stderr, "zemtool match: note: %s\n", UncheckedPlayNote(unchecked).c_str());
  const ResultsHeading& h = files[0].heading;
  std::fputs(SummaryText(board, {h.a, h.b, h.games, h.sprt, cpu}).c_str(), stdout);
  // Output is buffered, so a failed write may show only at the flush; ferror catches one that came
  // earlier.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "zemtool match: cannot write the summary: %s\n", std::strerror(errno));
    return 3;
  }
  return 0;
}

}  // namespace zem::match
