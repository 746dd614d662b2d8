#pragma once

// `zemtool match`: the schedule of games (all, or one slice) over K worker threads, and the
// ratio test's stop; the scoreboard counts, match_report.h has the words.

#include <string>

#include "match/match_options.h"
#include "match/report/match_report.h"
#include "match/report/stats.h"

namespace zem::match {

// Plays the match; the summary goes to stdout, progress to stderr. The exit status: 0 when the
// match was played, 1 when an engine cannot be started, 2 for bad arguments or openings or a
// results file that cannot be resumed, 3 when the PGN, the results or the summary could not be
// written (the games played until then are summarised).
int RunMatch(const MatchOptions& options);

// The entry of the tool command: the words after "match" ("--merge FILE..." included).
int RunMatchCommand(int argc, char** argv);

}  // namespace zem::match
