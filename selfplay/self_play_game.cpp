/*
 * Plays one game and packs its training records. PlayOpening finds a starting position, then
 * PlayGame alternates the referee's verdict, a search and the move until the referee rules, one
 * side has led long enough or the search gives no move. The referee and the searched position must
 * stay in step, so moves that count go through GameBoard::Play. The random generator is drawn on
 * only in the opening.
 */
#include "selfplay/self_play_game.h"

#include <cstdlib>
#include <memory>
#include <random>

#include "board/movegen.h"
#include "search/scores.h"

namespace zem::selfplay {

namespace {

// Every step can be undone modulo 2^64, so different inputs give different outputs.
u64 SplitMix(u64 x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

i8 RedResultOf(match::Outcome outcome) {
  return outcome == match::Outcome::RedWins ? 1 : outcome == match::Outcome::BlackWins ? -1 : 0;
}

// The game as it stands: the referee's verdicts and the board the searches start from, whose
// history begins after the last capture as the referee's does.
struct GameBoard {
  match::Referee referee;
  std::unique_ptr<Position> position = std::make_unique<Position>();

  void Restart() {
    referee.Load(StartFen, {});
    position->loadFen(StartFen);
  }
  // The move must be legal already, as the result of makeMove is not looked at. A capture cannot
  // be taken back, so no earlier position can recur and the history may restart.
  void Play(Move move) {
    referee.Play(moveToText(move));
    position->makeMove(move);
    if (position->lastEntry().captured != 0) position->startHistory();
  }
};

// Filters the generated moves in place, the legal ones sliding to the front; list needs room for
// all generated moves, not just the legal ones.
int LegalMoves(Position& position, MoveEntry* list) {
  int count = generateCaptures(position, list);
  count += generateQuietMoves(position, list + count);
  int legal = 0;
  for (int i = 0; i < count; ++i) {
    // A refused move is skipped without unmakeMove; only an accepted one is taken back.
    if (!position.makeMove(list[i].move)) continue;
    position.unmakeMove();
    list[legal++] = list[i];
  }
  return legal;
}

// Random plies, then a search that finds the position roughly level; the start position when
// no attempt does.
void PlayOpening(GameBoard& game, GameSearch& search, const GameRules& rules, std::mt19937_64& random) {
  // Both ends count: 4 to 9 plies give a span of 6, and a remainder of 0 to 5 is added to 4. The
  // maximum must not be below the minimum.
  const u64 span = static_cast<u64>(rules.openingMaxPlies - rules.openingMinPlies + 1);
  for (i32 attempt = 0; attempt < rules.openingAttempts; ++attempt) {
    game.Restart();
    const i32 plies = rules.openingMinPlies + static_cast<i32>(random() % span);
    bool playable = true;
    for (i32 p = 0; p < plies && playable; ++p) {
      MoveEntry list[MaxMoveEntries];
      const int count = LegalMoves(*game.position, list);
      if (count == 0) {
        playable = false;
        break;
      }
      game.Play(list[random() % static_cast<u64>(count)].move);
      // Judged after the last random ply as well, so an opening that already ends the game is
      // thrown away.
      playable = game.referee.Judge(rules.limits).outcome == match::Outcome::None;
    }
    if (!playable) continue;
    search.NewGame();
    const SearchAnswer answer = search.Search(*game.position, rules.budget);
    if (answer.scored && std::abs(answer.score) <= rules.balanceLimit) return;
  }
  game.Restart();
}

}  // namespace

// The run's seed is mixed before the index is added; with a plain sum, game 1 of seed 1 would
// equal game 0 of seed 2.
u64 GameSeed(u64 runSeed, u64 index) { return SplitMix(SplitMix(runSeed) + index); }

GameRecord PlayGame(GameSearch& search, const GameRules& rules, u64 seed) {
  std::mt19937_64 random(seed);
  auto game = std::make_unique<GameBoard>();
  PlayOpening(*game, search, rules, random);
  search.NewGame();

  GameRecord record;
  // Kept unpacked because the result, still 0 here, is known only when the game ends.
  std::vector<TrainingPosition> kept;
  i32 leadingPlies = 0;  // searched plies in a row with one side ahead by the margin
  i32 leader = 0;        // +1 red, -1 black
  for (;;) {
    const match::Ruling ruling = game->referee.Judge(rules.limits);
    if (ruling.outcome != match::Outcome::None) {
      record.redResult = RedResultOf(ruling.outcome);
      record.ending = ruling.ending;
      record.reason = ruling.reason;
      break;
    }
    Position& position = *game->position;
    const SearchAnswer answer = search.Search(position, rules.budget);
    if (answer.best == NoMove) {
      // The referee found a legal move; a search without one would be a fault of its own.
      record.redResult = position.side() == Red ? -1 : 1;
      record.ending = match::Ending::NoMoveFound;
      record.reason = std::string(match::EndingName(record.ending));
      break;
    }
    if (answer.scored) {
      // Must be read before the move is played, while the target square still holds the piece to
      // be taken.
      const bool capture = position.board[toSquare(answer.best)] != 0;
      if (!position.inCheck() && !capture) {
        kept.push_back(TrainingPositionOf(position, answer.score, static_cast<u16>(game->referee.Plies()), 0));
      }
      const i32 redScore = position.side() == Red ? answer.score : -answer.score;
      const i32 side = redScore >= rules.adjudicateScore ? 1 : redScore <= -rules.adjudicateScore ? -1 : 0;
      // With a margin of 600, red scores of 650, 700, 300, 620 count 1, 2, 0, 1. A lead that
      // passes straight to the other side restarts at 1, and an unscored search leaves the count
      // alone.
      leadingPlies = side != 0 && side == leader ? leadingPlies + 1 : side != 0 ? 1 : 0;
      leader = side;
      if (rules.adjudicatePlies > 0 && leadingPlies >= rules.adjudicatePlies) {
        // The deciding move is still played, so it counts in the game's plies.
        game->Play(answer.best);
        record.redResult = static_cast<i8>(leader);
        record.ending = match::Ending::Adjudicated;
        record.reason = std::string(match::EndingName(record.ending));
        break;
      }
    }
    game->Play(answer.best);
  }
  record.plies = game->referee.Plies();
  record.records.reserve(kept.size());
  for (TrainingPosition& t : kept) {
    t.redResult = record.redResult;
    record.records.push_back(Pack(t));
  }
  return record;
}

}  // namespace zem::selfplay
