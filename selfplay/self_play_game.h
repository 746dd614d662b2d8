#pragma once

// One game of ZEM against itself, from a random balanced opening to its result, and the
// training records of its searched positions.

#include <string>
#include <vector>

#include "match/game/referee.h"
#include "selfplay/game_search.h"
#include "selfplay/training_record.h"
#include "support/int_types.h"

namespace zem::selfplay {

struct GameRules {
  SearchBudget budget;
  // The opening: a random number of random legal plies in [min, max] from the start position,
  // kept when a search of the position scores it within balanceLimit; else drawn again.
  i32 openingMinPlies = 4;
  i32 openingMaxPlies = 9;
  i32 balanceLimit = 80;  // about a horse
  i32 openingAttempts = 64;
  // A game whose searches give one side at least adjudicateScore (from red's view, about three
  // chariots) for adjudicatePlies searched plies in a row is scored as that side's win.
  i32 adjudicateScore = 600;
  i32 adjudicatePlies = 8;
  // The rules of play: mate, stalemate, repetition verdicts, the no-capture draw and a cap.
  match::RuleLimits limits{60, 200};
};

struct GameRecord {
  std::vector<PackedRecord> records;
  i8 redResult = 0;  // +1 red won, 0 draw, -1 red lost
  match::Ending ending = match::Ending::None;
  std::string reason;
  i32 plies = 0;
};

// The seed of game number index of a run with the given seed: games are independent of the
// order threads play them in.
u64 GameSeed(u64 runSeed, u64 index);

// Plays a game whose randomness comes from seed alone: a position in the records for every
// searched position not in check whose best move is not a capture, with the game's result.
GameRecord PlayGame(GameSearch& search, const GameRules& rules, u64 seed);

}  // namespace zem::selfplay
