// The PGN of a game: tags, ICCS moves with their comments, the reason and the result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/position.h"
#include "match/report/pgn_writer.h"

namespace zem::match {
namespace {

TEST(PgnWriter, GameFromTheStartPosition) {
  GameRecord game;
  game.opening = {std::string(StartFen), {"h2e2", "h9g7"}, "h2e2 h9g7"};
  game.redName = "zem";
  game.blackName = "fsf";
  game.moves = {{"h0g2", true, 23, 8, 512}, {"i9h9", false, 0, 0, 1500}, {"i0h0", true, -5, 12, 2}};
  game.outcome = Outcome::BlackWins;
  game.reason = "zem: illegal move {x}";
  game.termination = Termination::RulesInfraction;
  PgnContext context;
  context.date = "2026.12.22";
  context.round = 3;
  context.timeControl = "2+0.05";
  EXPECT_EQ(FormatPgn(game, context),
            "[Event \"zemtool match\"]\n"
            "[Site \"?\"]\n"
            "[Date \"2026.12.22\"]\n"
            "[Round \"3\"]\n"
            "[Red \"zem\"]\n"
            "[Black \"fsf\"]\n"
            "[Result \"0-1\"]\n"
            "[Format \"ICCS\"]\n"
            "[TimeControl \"2+0.05\"]\n"
            "[Termination \"rules infraction\"]\n"
            "[Reason \"zem: illegal move {x}\"]\n"
            "\n"
            "1. H2-E2 {book} H9-G7 {book} 2. H0-G2 {+23/8 0.512s} I9-H9 {1.500s} 3. I0-H0\n"
            "{-5/12 0.002s} {zem: illegal move (x)} 0-1\n\n");
}

TEST(PgnWriter, GameFromAFenWithBlackToMove) {
  GameRecord game;
  game.opening = {"4k4/9/9/9/9/9/9/9/4A4/3K5 b", {}, ""};
  game.redName = "first engine in red";
  game.blackName = "second engine in black";
  game.moves = {{"e9e8", false, 0, 0, 10}, {"d0d1", false, 0, 0, 10}};
  game.outcome = Outcome::Draw;
  game.reason = "repetition";
  const std::string pgn = FormatPgn(game, PgnContext{});
  EXPECT_NE(pgn.find("[SetUp \"1\"]\n[FEN \"4k4/9/9/9/9/9/9/9/4A4/3K5 b\"]\n"), std::string::npos) << pgn;
  EXPECT_NE(pgn.find("[Result \"1/2-1/2\"]"), std::string::npos) << pgn;
  EXPECT_NE(pgn.find("\n1... E9-E8 {0.010s} 2. D0-D1 {0.010s} {repetition} 1/2-1/2\n"), std::string::npos) << pgn;
}

// A runner killed while writing a game leaves part of it: cut at every byte, the PGN goes on
// after its whole games, the cut one dropped and the next starting after a blank line; a game
// whose result was written is whole.
TEST(PgnWriter, AppendingGoesOnAfterTheWholeGamesWhereverTheFileWasCut) {
  std::vector<GameRecord> games(4);
  const Outcome outcomes[] = {Outcome::RedWins, Outcome::Draw, Outcome::None, Outcome::BlackWins};
  for (std::size_t i = 0; i < games.size(); ++i) {
    games[i].opening = {std::string(StartFen), {"h2e2", "h9g7"}, "h2e2 h9g7"};
    games[i].redName = "zem";
    games[i].blackName = "[Event \"x\"]";  // a tag's text inside a tag
    games[i].moves = {{"h0g2", true, 23, 8, 512}, {"i9h9", false, 0, 0, 1500}};
    games[i].outcome = outcomes[i];
    games[i].reason = i == 1 ? "" : "score 1-0";  // a result inside a comment
  }
  std::string text;
  std::vector<std::size_t> ends = {0};  // where each whole game ends
  for (std::size_t i = 0; i < games.size(); ++i) {
    PgnContext context;
    context.round = int(i) + 1;
    text += FormatPgn(games[i], context);
    ends.push_back(text.size());
  }
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    const PgnContinuation go = ContinuePgn(std::string_view(text).substr(0, cut));
    ASSERT_LE(go.keep, cut);
    const std::string continued = text.substr(0, go.keep) + go.separator;
    // Some whole games, all those ending at the cut or before, and one more only when the cut
    // fell after its result.
    std::size_t whole = 0;
    while (whole + 1 < ends.size() && ends[whole + 1] <= cut) ++whole;
    const bool resultWritten = whole + 1 < ends.size() && ends[whole + 1] - 2 <= cut;
    const std::size_t expected = ends[whole + (resultWritten ? 1 : 0)];
    EXPECT_EQ(continued, text.substr(0, expected)) << "cut at " << cut;
  }
  // A runner stopped between a game's PGN and its results line: the PGN holds one game more
  // than the results file, dropped only when the others are the file's in its order.
  const struct {
    std::vector<int> rounds;
    std::size_t cut, keep;
  } stops[] = {
      {{1, 2}, ends[3], ends[2]},    {{1, 2}, ends[3] + 40, ends[2]},  // and a fourth game cut short
      {{1, 2, 3}, ends[3], ends[3]}, {{2, 1}, ends[3], ends[3]},      {{1, 3}, ends[3], ends[3]},
      {{1}, ends[3], ends[3]},       {{}, ends[1], ends[1]},
  };
  for (const auto& stop : stops) {
    EXPECT_EQ(ContinuePgn(std::string_view(text).substr(0, stop.cut), stop.rounds).keep, stop.keep)
        << stop.rounds.size() << " rounds, cut at " << stop.cut;
  }
  // A file the runner did not write is kept as it is.
  const PgnContinuation other = ContinuePgn("some notes\n");
  EXPECT_EQ(other.keep, 11u);
  EXPECT_EQ(other.separator, "\n");
}

// A match appends only to a PGN: games of tags and moves from the first byte; resumed, only to
// one whose whole games are all between its two engines.
TEST(PgnWriter, OnlyAPgnOfGamesIsAppendedTo) {
  GameRecord game;
  game.opening = {std::string(StartFen), {"h2e2", "h9g7"}, "h2e2 h9g7"};
  game.redName = "zem";
  game.blackName = "fsf \"11\"";
  game.moves = {{"h0g2", true, 23, 8, 512}};
  game.outcome = Outcome::Draw;
  const std::string one = FormatPgn(game, PgnContext{});
  std::swap(game.redName, game.blackName);
  const std::string two = one + FormatPgn(game, PgnContext{});
  const std::vector<std::string> players = {"zem", "fsf \"11\""};
  const struct {
    std::string text;
    std::vector<std::string> players;
    const char* refusal;  // a part of it; empty: appended to
  } cases[] = {
      {"", players, ""},
      {two, {}, ""},
      {two, players, ""},
      {two + one.substr(0, 40), players, ""},  // a last game cut short
      {two + "[Red \"x", players, ""},         // cut inside its tags
      {two, {"zem", "other"}, "game 1 is between \"zem\" and \"fsf \\\"11\\\"\", not between this match's"},
      {"# ZEM\n\nA Xiangqi engine.\n", {}, "it does not begin with a game's tags"},
      {"notes\n\n" + two, {}, "it does not begin with a game's tags"},
      {std::string("ZEMN\x01\0\0\0", 8), {}, "binary bytes"},
      {two + "\n\n[not a tag\n", {}, "game 3 does not begin with a tag"},
  };
  for (const auto& c : cases) {
    const std::string refusal = PgnRefusal(c.text, c.players);
    if (std::string(c.refusal).empty()) {
      EXPECT_EQ(refusal, "") << c.text;
    } else {
      EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal << "\n" << c.text;
    }
  }
}

}  // namespace
}  // namespace zem::match
