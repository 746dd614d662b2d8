#pragma once

// `zemtool match`: the schedule of games over K worker threads, the progress and the summary.

#include <string>

#include "match/match_options.h"
#include "match/stats.h"

namespace zem::match {

// Plays the match; the summary goes to stdout, progress to stderr. The exit status: 0 when the
// match was played, 1 when an engine cannot be started, 2 for bad arguments or openings, 3 when
// the PGN or the summary could not be written (the games played until then are summarised).
int RunMatch(const MatchOptions& options);

// The entry of the tool command: the words after "match".
int RunMatchCommand(int argc, char** argv);

// The summary's last line: "A vs B: W-D-L, score S%, elo E +- M, los L%, failures F".
std::string SummaryLine(const std::string& a, const std::string& b, const Trinomial& results, int failures);

}  // namespace zem::match
