/*
 * Checks how game texts are split into games, each with a start FEN, a line number and its moves.
 * Move text is kept as written, and legality is not looked at here; normalizeMoveText turns the
 * accepted spellings into one form. An empty FEN stands for the start position. Line numbers count
 * every source line, comments and blank ones included, so that later warnings can point at the
 * right place.
 */
#include "book/game_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zem {
namespace {

std::vector<std::string> moveTexts(const GameText& game) {
  std::vector<std::string> texts;
  for (const GameMove& move : game.moves) texts.push_back(move.text);
  return texts;
}

TEST(MoveLines, ReadsEveryLineFormWithItsLineNumber) {
  const std::vector<GameText> games = parseMoveLines(
      "# opening lines\n"
      "h2e2 h9g7   # central cannon\n"
      "\n"
      "h2e2 h9g7 : h0g2\r\n"
      "startpos moves b2e2\n"
      "position startpos c3c4\n"
      "fen 4k4/9/9/9/9/9/9/9/9/4K4 w - - 0 1 moves e0e1 e9e8\n"
      "position fen 4k4/9/9/9/9/9/9/9/9/4K4 b\n"
      "h2e2 h9g7:h0g2 :i9h9\n");
  ASSERT_EQ(games.size(), 7u);
  EXPECT_EQ(moveTexts(games[0]), (std::vector<std::string>{"h2e2", "h9g7"}));
  EXPECT_EQ(games[0].line, 2);
  EXPECT_EQ(games[0].fen, "");
  EXPECT_EQ(moveTexts(games[1]), (std::vector<std::string>{"h2e2", "h9g7", "h0g2"}));
  EXPECT_EQ(games[1].moves[2].line, 4);
  EXPECT_EQ(moveTexts(games[2]), (std::vector<std::string>{"b2e2"}));
  EXPECT_EQ(moveTexts(games[3]), (std::vector<std::string>{"c3c4"}));
  EXPECT_EQ(games[4].fen, "4k4/9/9/9/9/9/9/9/9/4K4 w - - 0 1");
  EXPECT_EQ(moveTexts(games[4]), (std::vector<std::string>{"e0e1", "e9e8"}));
  EXPECT_EQ(games[5].fen, "4k4/9/9/9/9/9/9/9/9/4K4 b");
  // Without the word moves, the rest of the line is all FEN, and the game is kept although it has
  // no moves.
  EXPECT_TRUE(games[5].moves.empty());
  // A colon separates moves even when no space surrounds it, and never becomes a move.
  EXPECT_EQ(moveTexts(games[6]), (std::vector<std::string>{"h2e2", "h9g7", "h0g2", "i9h9"}));
}

TEST(Pgn, ReadsTagsMovesAndSkipsCommentsVariationsAndResults) {
  const std::vector<GameText> games = parsePgn(
      "[Event \"Club \\\"final\\\"\"]\n"
      "[Format \"ICCS\"]\n"
      "\n"
      "1. H2-E2 H9-G7 {a [bracket] comment\n"
      "over two lines} 2. H0-G2 (2. B0-C2 (2. A0-A1) I9-H9) I9-H9 $1\n"
      "3.A0-A1! ; rest of line\n"
      "1-0\n"
      "\n"
      "[FEN \"4k4/9/9/9/9/9/9/9/9/4K4 w - - 0 1\"]\n"
      "1. E0-E1 E9-E8 *\n"
      "[Event \"no result\"]\n"
      "1. C3-C4\n"
      "[Event \"next\"]\n"
      "1. G3-G4 1...C6-C5 1/2-1/2\n");
  // A result ends a game, and so does a tag after moves, as for the third game, which has no
  // result. The bracket inside the comment starts nothing.
  ASSERT_EQ(games.size(), 4u);
  EXPECT_EQ(moveTexts(games[0]), (std::vector<std::string>{"H2-E2", "H9-G7", "H0-G2", "I9-H9", "A0-A1"}));
  EXPECT_EQ(games[0].moves[2].line, 5);
  EXPECT_EQ(games[0].moves[4].line, 6);
  EXPECT_EQ(games[1].fen, "4k4/9/9/9/9/9/9/9/9/4K4 w - - 0 1");
  EXPECT_EQ(moveTexts(games[1]), (std::vector<std::string>{"E0-E1", "E9-E8"}));
  EXPECT_EQ(moveTexts(games[2]), (std::vector<std::string>{"C3-C4"}));
  // The FEN of the game before is not carried over.
  EXPECT_EQ(games[2].fen, "");
  EXPECT_EQ(moveTexts(games[3]), (std::vector<std::string>{"G3-G4", "C6-C5"}));
}

TEST(Pgn, SurvivesUnclosedCommentsAndVariations) {
  // What was read before the open comment is kept as one game; a broken tag alone gives none.
  EXPECT_TRUE(parsePgn("[Event \"x\"]\n1. H2-E2 {never closed").size() == 1);
  EXPECT_TRUE(parsePgn("1. H2-E2 (B0-C2 (").size() == 1);
  EXPECT_TRUE(parsePgn("[Event \"unterminated").empty());
  EXPECT_TRUE(parsePgn("").empty());
}

TEST(InputKind, PgnIsRecognisedByItsFirstTag) {
  // Comments, blank lines and indentation before the first tag are passed over.
  EXPECT_TRUE(looksLikePgn("# notes\n\n  [Event \"x\"]\n"));
  EXPECT_FALSE(looksLikePgn("h2e2 h9g7\n"));
  EXPECT_FALSE(looksLikePgn("# only a comment\n"));
}

TEST(MoveText, NormalizesIccsAndCoordinateForms) {
  const struct {
    const char* word;
    const char* text;
  } cases[] = {
      {"h2e2", "h2e2"}, {"H2-E2", "h2e2"}, {"h2-e2", "h2e2"}, {"A0A1", "a0a1"}, {"j0a1", ""},
      {"a0a:", ""},     {"h2e2x", ""},     {"h2+e2", ""},     {"", ""},         {"I9-I0", "i9i0"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalizeMoveText(c.word), c.text) << c.word;
}

}  // namespace
}  // namespace zem
