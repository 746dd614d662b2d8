#pragma once

// `zemtool match --merge FILE...`: the results files of a match's slices, played anywhere, as
// one summary, the same lines as a runner that had played every game.

#include <string>
#include <vector>

#include "match/results/results_file.h"
#include "match/report/scoreboard.h"

namespace zem::match {

// The slices' games counted in the order of the schedule, as one runner playing them one at a
// time would count them: under a ratio test, those after its verdict count for nothing. Empty
// on success, else why the files do not make one match (another match, a slice given twice, a
// game in two files or outside its slice).
std::string MergeSlices(const std::vector<ResultsFile>& files, const std::vector<std::string>& names, Scoreboard& board,
                        double& runnerCpuSeconds);

// Prints the merged summary; the exit status: 0, 2 for files that cannot be read or merged, 3
// when the summary cannot be written.
int MergeResults(const std::vector<std::string>& paths);

}  // namespace zem::match
