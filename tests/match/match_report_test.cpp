// The words of `zemtool match`, pinned: its usage, a game's lines, the status line and the
// summary, which scripts read.
#include <gtest/gtest.h>

#include "match/match_options.h"
#include "match/report/match_report.h"

namespace zem::match {
namespace {

// Pins the text a match prints, character by character, so a changed space or a reordered field
// fails here. SampleBoard builds one small scoreboard by adding five finished games, and both the
// summary and the status line are formatted from it, so their figures have to agree. The lines of
// a single game are formatted from a hand-filled record instead.
TEST(MatchReport, Usage) {
  EXPECT_EQ(std::string(MatchUsage),
            "usage: zemtool match --engine cmd=PATH [args=\"...\"] [name=N] [proto=ucci|uci] [dir=DIR]\n"
            "                           [init=\"LINE\"]... [ranks=0|1] [units=auto|ms|s]\n"
            "                           [tc=BASE+INC|MOVES/BASE] [depth=N] [movetime=MS]\n"
            "                     --engine ... (the second engine, B)\n"
            "                     [--tc BASE+INC | --tc MOVES/BASE | --depth N | --movetime MS]\n"
            "                     [--games N] [--concurrency K] [--openings FILE] [--seed N] [--reuse]\n"
            "                     [--max-moves N] [--max-game N] [--margin MS] [--timeout S]\n"
            "                     [--resign SCORE MOVES] [--draw SCORE MOVES] [--pgn FILE [--pgn-overwrite]]\n"
            "                     [--sprt elo0=E0 elo1=E1 [alpha=A] [beta=B]]\n"
            "                     [--shard K/N] [--results FILE]\n"
            "       zemtool match --merge FILE...\n");
}

// Points are the first engine's: 2 for a win, 1 for a draw, 0 for a loss. Games count from 0 and
// it has red in the even ones. Games 0 and 1 form a pair with 3 points, 2 and 3 a pair with 2, and
// game 4 stays unpaired.
Scoreboard SampleBoard() {
  Scoreboard board;
  const struct {
    i32 game, points;
    const char* ending;
    const char* note;
  } games[] = {{0, 2, "checkmate", ""},
               {1, 1, "repetition", ""},
               {2, 0, "failure: illegal move", "failure in game 3 (illegal move): zem: illegal move a0a5"},
               {3, 2, "checkmate", ""},
               {4, 1, "no capture in 60 moves", ""}};
  for (const auto& g : games) AddGame(board, {g.game, g.game % 2 == 0, g.points, g.ending, g.note, 40});
  return board;
}

TEST(MatchReport, Summary) {
  const SummaryHeading heading{"new", "old", 6, std::nullopt, 0.5};
  // The pair elo rests on 5 of 8 points, 62.5%, giving 88.7; the last line counts all five games,
  // 6 of 10 points, giving 70.4. Endings go by falling count, then by name. Five games of 40 moves
  // make 200, and 0.5 s over them is 2500 us each.
  EXPECT_EQ(SummaryText(SampleBoard(), heading),
            "games 5 of 6; new as red 1-1-1, as black 1-1-0\n"
            "endings: checkmate 2, failure: illegal move 1, no capture in 60 moves 1, repetition 1\n"
            "failure in game 3 (illegal move): zem: illegal move a0a5\n"
            "pentanomial 0-0-1-1-0 (2 pairs): elo 88.7 +- 136.3\n"
            "moves 200, runner cpu 0.500 s, 2500.0 us a move\n"
            "new vs old: 2-2-1, score 60.0%, elo 70.4 +- 307.5, los 71.8%, failures 1\n");
  SummaryHeading tested = heading;
  tested.sprt = SprtBounds{0, 5, 0.05, 0.05};
  const std::string text = SummaryText(SampleBoard(), tested);
  // The bounds are ln(0.95/0.05) = 2.94 either way, and 0.11 lies between them.
  EXPECT_NE(text.find("\nsprt elo0=0 elo1=5 alpha=0.05 beta=0.05: llr 0.11 (bounds -2.94, 2.94), no verdict\n"),
            std::string::npos)
      << text;
  // With no games the averages must not divide by zero: the score reads 50%, the time per move
  // 0.0, and the pentanomial line is left out.
  EXPECT_EQ(SummaryText(Scoreboard{}, heading),
            "games 0 of 6; new as red 0-0-0, as black 0-0-0\n"
            "endings:\n"
            "moves 0, runner cpu 0.500 s, 0.0 us a move\n"
            "new vs old: 0-0-0, score 50.0%, elo 0.0 +- 0.0, los 50.0%, failures 0\n");
}

TEST(MatchReport, GameLinesAndStatusLine) {
  GameRecord record;
  record.redName = "zem";
  record.blackName = "fake";
  record.outcome = Outcome::RedWins;
  record.reason = "fake: illegal move a0a5";
  record.failure = FailureKind::IllegalMove;
  record.offenderRed = false;
  record.failureLines = {"> go depth 1", "< bestmove a0a5"};
  record.opening.moves = {"h2e2", "h9g7"};
  // Three moves played by the engines; the two opening moves are not in the count printed.
  record.moves.resize(3);
  // Index 4 is printed as game 5. The tally is passed in and printed as it stands, not worked out
  // from the record.
  EXPECT_EQ(GameLines(4, 10, record, "zem", Trinomial{3, 1, 1}),
            "game 5/10: zem (red) vs fake: 1-0 fake: illegal move a0a5, 3 moves; zem 3-1-1\n"
            "  failure (illegal move), last lines of fake:\n"
            "    > go depth 1\n"
            "    < bestmove a0a5\n");
  EXPECT_EQ(StatusLine(SampleBoard(), 6, 1, "new", std::nullopt), "[5/6, 1 playing] new 2-2-1 elo 70.4 +- 307.5");
}

}  // namespace
}  // namespace zem::match
