// The scoreboard: counts by colour, ending and opening pair, whatever order the games end in,
// and the ratio test's rule for the games after its verdict.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "match/report/scoreboard.h"

namespace zem::match {
namespace {

ScoredGame Game(i32 index, i32 points, const std::string& ending = "checkmate", const std::string& note = "") {
  ScoredGame game;
  game.game = index;
  game.aRed = index % 2 == 0;
  game.points = points;
  game.ending = ending;
  game.failureNote = note;
  game.moves = 10 + index;
  return game;
}

TEST(Scoreboard, CountsByColourEndingAndPair) {
  Scoreboard board;
  // Pair 0: A wins as red, draws as black (3 half points); pair 1: lost both; pair 2: half played.
  for (const ScoredGame& g :
       {Game(0, 2), Game(1, 1, "repetition"), Game(3, 0), Game(2, 0, "failure: illegal move", "n"), Game(4, 2)}) {
    AddGame(board, g);
  }
  EXPECT_EQ(board.finished, 5);
  EXPECT_EQ(board.total.wins, 2);
  EXPECT_EQ(board.total.draws, 1);
  EXPECT_EQ(board.total.losses, 2);
  EXPECT_EQ(board.asRed.wins, 2);    // games 0 and 4
  EXPECT_EQ(board.asRed.losses, 1);  // game 2
  EXPECT_EQ(board.asBlack.draws, 1);
  EXPECT_EQ(board.asBlack.losses, 1);
  EXPECT_EQ(board.pentanomial.counts, (std::array<i32, 5>{1, 0, 0, 1, 0}));
  EXPECT_EQ(board.openPairs, (std::map<i32, i32>{{2, 2}}));
  EXPECT_EQ(board.endings,
            (std::map<std::string, i32>{{"checkmate", 3}, {"failure: illegal move", 1}, {"repetition", 1}}));
  EXPECT_EQ(board.failures, 1);
  EXPECT_EQ(board.failureNotes, (std::map<i32, std::string>{{2, "n"}}));
  EXPECT_EQ(board.moves, 10 + 11 + 13 + 12 + 14);
}

// Counts are sums: any order of the same games gives the same board, and two boards of disjoint
// pairs add up to the board of all.
TEST(Scoreboard, OrderOfTheGamesDoesNotMatter) {
  std::mt19937 random(7);
  std::vector<ScoredGame> games;
  for (i32 i = 0; i < 60; ++i) {
    games.push_back(Game(i, i32(random() % 3), random() % 4 == 0 ? "repetition" : "checkmate",
                         random() % 5 == 0 ? "failure " + std::to_string(i) : ""));
  }
  Scoreboard inOrder;
  for (const ScoredGame& g : games) AddGame(inOrder, g);
  for (int round = 0; round < 10; ++round) {
    std::shuffle(games.begin(), games.end(), random);
    Scoreboard shuffled;
    for (const ScoredGame& g : games) AddGame(shuffled, g);
    EXPECT_EQ(shuffled.pentanomial.counts, inOrder.pentanomial.counts);
    EXPECT_EQ(shuffled.total.wins, inOrder.total.wins);
    EXPECT_EQ(shuffled.asBlack.losses, inOrder.asBlack.losses);
    EXPECT_EQ(shuffled.endings, inOrder.endings);
    EXPECT_EQ(shuffled.failureNotes, inOrder.failureNotes);
    EXPECT_TRUE(shuffled.openPairs.empty());
  }
  Scoreboard evenPairs, oddPairs;
  for (const ScoredGame& g : games) AddGame((g.game / 2) % 2 == 0 ? evenPairs : oddPairs, g);
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(evenPairs.pentanomial.counts[k] + oddPairs.pentanomial.counts[k], inOrder.pentanomial.counts[k]);
  }
  EXPECT_EQ(evenPairs.total.draws + oddPairs.total.draws, inOrder.total.draws);
}

// Under the ratio test, every game counts until the verdict; the ones after it do not.
TEST(Scoreboard, NothingCountsAfterTheVerdict) {
  const SprtBounds bounds{0, 10, 0.05, 0.05};
  Scoreboard board;
  i32 counted = 0;
  for (i32 i = 0; i < 40; ++i) counted += CountUnderTest(board, Game(i, 2), bounds);
  EXPECT_EQ(board.verdict, SprtVerdict::AcceptH1);
  EXPECT_EQ(board.pentanomial.Pairs(), SprtMinimumPairs);
  EXPECT_EQ(counted, 2 * SprtMinimumPairs);
  EXPECT_EQ(board.finished, counted);
}

TEST(Scoreboard, ScoreOfAGameRecord) {
  GameRecord record;
  record.outcome = Outcome::BlackWins;
  record.reason = "red: illegal move a0a5";
  record.failure = FailureKind::IllegalMove;
  record.moves.resize(7);
  const ScoredGame asBlack = ScoreGame(3, record, false);
  EXPECT_EQ(asBlack.points, 2);
  EXPECT_EQ(asBlack.ending, "failure: illegal move");
  EXPECT_EQ(asBlack.failureNote, "failure in game 4 (illegal move): red: illegal move a0a5");
  EXPECT_EQ(asBlack.moves, 7);
  EXPECT_EQ(ScoreGame(3, record, true).points, 0);
  record.outcome = Outcome::Draw;
  record.failure = FailureKind::None;
  record.reason = "repetition";
  const ScoredGame drawn = ScoreGame(0, record, true);
  EXPECT_EQ(drawn.points, 1);
  EXPECT_EQ(drawn.ending, "repetition");
  EXPECT_EQ(drawn.failureNote, "");
}

}  // namespace
}  // namespace zem::match
