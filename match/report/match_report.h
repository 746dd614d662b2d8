#pragma once

// The text a match prints: a line for each finished game, the status line below them on a
// terminal, and the summary. Pure functions of the scoreboard, so that a runner and a merge of
// its slices print the same words.

#include <optional>
#include <string>

#include "match/game/game.h"
#include "match/report/scoreboard.h"
#include "match/report/stats.h"
#include "support/int_types.h"

namespace zem::match {

// "game N/M: RED (red) vs BLACK: RESULT REASON, P moves; A W-D-L" and, after a failure, the
// offender's last lines exchanged; every line ends with a line feed.
std::string GameLines(i32 game, i32 games, const GameRecord& record, const std::string& aName, const Trinomial& total);

// "[F/M, K playing] A W-D-L elo E +- H", with " llr L" under a ratio test; no line end.
std::string StatusLine(const Scoreboard& board, i32 scheduled, i32 playing, const std::string& aName,
                       const std::optional<SprtBounds>& sprt);

struct SummaryHeading {
  std::string a, b;   // the engines' names
  i32 scheduled = 0;  // the games the match was to play
  std::optional<SprtBounds> sprt;
  double runnerCpuSeconds = 0;  // the runner's own time, apart from the engines'
};

// The summary, its last line the SummaryLine of the totals.
std::string SummaryText(const Scoreboard& board, const SummaryHeading& heading);

// "A vs B: W-D-L, score S%, elo E +- M, los L%, failures F".
std::string SummaryLine(const std::string& a, const std::string& b, const Trinomial& results, int failures);

}  // namespace zem::match
