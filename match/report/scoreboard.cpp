/*
 * Turns finished games into the match's totals from engine A's side. ScoreGame reduces a record to
 * a ScoredGame, AddGame adds it to the Scoreboard's counts, and CountUnderTest does so only until
 * a verdict stands. A pair's first counted game waits in openPairs until its partner comes, in
 * either order.
 */
#include "match/report/scoreboard.h"

namespace zem::match {

const char* FailureName(FailureKind kind) {
  switch (kind) {
    case FailureKind::IllegalMove:
      return "illegal move";
    case FailureKind::Exited:
      return "crash or exit";
    case FailureKind::Timeout:
      return "no reply in time";
    case FailureKind::ProtocolError:
      return "protocol error";
    case FailureKind::NoBestMove:
      return "nobestmove";
    default:
      return "none";
  }
}

ScoredGame ScoreGame(i32 game, const GameRecord& record, bool aRed) {
  ScoredGame scored;
  scored.game = game;
  scored.aRed = aRed;
  // A game without a result (none is counted, but be safe) is a draw.
  const bool decisive = record.outcome == Outcome::RedWins || record.outcome == Outcome::BlackWins;
  // Equal truth values mean A won: with A black (false) and BlackWins (false) the comparison holds
  // and gives 2.
  scored.points = !decisive ? 1 : (record.outcome == Outcome::RedWins) == aRed ? 2 : 0;
  if (record.failure != FailureKind::None) {
    scored.ending = std::string("failure: ") + FailureName(record.failure);
    scored.failureNote =
        "failure in game " + std::to_string(game + 1) + " (" + FailureName(record.failure) + "): " + record.reason;
  } else {
    scored.ending = record.reason;
  }
  scored.moves = i64(record.moves.size());
  return scored;
}

void AddGame(Scoreboard& board, const ScoredGame& game) {
  Trinomial& side = game.aRed ? board.asRed : board.asBlack;
  for (Trinomial* t : {&side, &board.total})
    (game.points == 2 ? t->wins : game.points == 1 ? t->draws : t->losses) += 1;
  const i32 pair = game.game / 2;
  if (const auto open = board.openPairs.find(pair); open != board.openPairs.end()) {
    // Half points of both games give the index: a win and a draw make 2 + 1 = 3. Add a game only
    // once, or it closes its own pair.
    board.pentanomial.counts[std::size_t(open->second + game.points)] += 1;
    board.openPairs.erase(open);
  } else {
    board.openPairs.emplace(pair, game.points);
  }
  if (!game.failureNote.empty()) {
    ++board.failures;
    board.failureNotes[game.game] = game.failureNote;
  }
  ++board.endings[game.ending];
  ++board.finished;
  board.moves += game.moves;
}

bool CountUnderTest(Scoreboard& board, const ScoredGame& game, const SprtBounds& bounds) {
  if (board.verdict != SprtVerdict::Continue) return false;
  AddGame(board, game);
  // The test reads whole pairs only, so a pair's first game leaves the ratio as it was.
  board.verdict = JudgeSprt(board.pentanomial, bounds);
  return true;
}

}  // namespace zem::match
