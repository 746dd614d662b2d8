#pragma once

// The score of a match as pure counts: the games' results from A's side, by colour, by ending,
// and by opening pair, with the ratio test's verdict when one was taken. It counts games in any
// order, so the runner, its slices and their merge all fill it the same way.

#include <map>
#include <optional>
#include <string>

#include "match/game/game.h"
#include "match/report/stats.h"
#include "support/int_types.h"

namespace zem::match {

// One finished game as the score counts it.
struct ScoredGame {
  i32 game = 0;             // its place in the schedule, from 0; games 2p and 2p + 1 are pair p
  bool aRed = true;         // engine A played red
  i32 points = 1;           // A's half points: 0, 1 or 2
  std::string ending;       // the reason it ended, or "failure: KIND"
  std::string failureNote;  // "failure in game N (KIND): REASON", empty without a failure
  i64 moves = 0;            // moves the engines played (the opening's not counted)
};

// "illegal move", "crash or exit", "no reply in time", "protocol error", "nobestmove", "none".
const char* FailureName(FailureKind kind);

ScoredGame ScoreGame(i32 game, const GameRecord& record, bool aRed);

struct Scoreboard {
  Trinomial total, asRed, asBlack;
  Pentanomial pentanomial;
  std::map<i32, i32> openPairs;  // pair -> A's half points in the one game of it counted so far
  i32 finished = 0;
  i32 failures = 0;
  i64 moves = 0;
  std::map<std::string, i32> endings;
  std::map<i32, std::string> failureNotes;  // by game, so in the schedule's order however games end
  SprtVerdict verdict = SprtVerdict::Continue;
};

void AddGame(Scoreboard& board, const ScoredGame& game);

// The ratio test's rule for a game: once it has decided, later games count for nothing (they
// would move the totals away from the ones the verdict was taken on); else the game counts and
// the verdict is taken anew. False when the game was not counted.
bool CountUnderTest(Scoreboard& board, const ScoredGame& game, const SprtBounds& bounds);

}  // namespace zem::match
