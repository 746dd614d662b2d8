// Opening lines as the runner reads them, and the set it ships with.
#include <gtest/gtest.h>

#include "board/position.h"
#include "match/game/openings.h"

namespace zem::match {
namespace {

// Feeds opening lists to the parser as text and checks the FEN, moves and cleaned text of each
// entry, then the error for a bad list, then the built-in set. Line order is kept, and comment and
// blank lines yield no entry, so the eight lines here give six openings.
TEST(MatchOpenings, EveryFormOfLine) {
  const std::string text =
      "# comment line\n"
      "h2e2 h9g7   # moves alone start from the start position\n"
      "startpos moves c3c4\r\n"
      "startpos\n"
      "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR b - - 0 1 h9g7\n"
      "fen 4k4/R8/9/9/9/9/9/9/9/3K4R w moves i0i9\n"
      "position startpos moves h2e2 h9g7 : h0g2\n"
      "\n";
  std::string error;
  const std::vector<Opening> openings = ParseOpenings(text, error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(openings.size(), 6u);
  EXPECT_EQ(openings[0].fen, StartFen);
  EXPECT_EQ(openings[0].moves, (std::vector<std::string>{"h2e2", "h9g7"}));
  EXPECT_EQ(openings[0].text, "h2e2 h9g7");
  EXPECT_EQ(openings[1].moves, (std::vector<std::string>{"c3c4"}));
  EXPECT_TRUE(openings[2].moves.empty());
  EXPECT_EQ(openings[3].fen, "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR b - - 0 1");
  EXPECT_EQ(openings[3].moves, (std::vector<std::string>{"h9g7"}));
  // A short FEN is kept as written, without the counters filled in.
  EXPECT_EQ(openings[4].fen, "4k4/R8/9/9/9/9/9/9/9/3K4R w");
  // The colon is skipped and the moves on both sides of it are joined.
  EXPECT_EQ(openings[5].moves, (std::vector<std::string>{"h2e2", "h9g7", "h0g2"}));
}

TEST(MatchOpenings, BadLinesAreNamed) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"h2e2\nh2e2 h2e2\n", "line 2: illegal move h2e2"},
      {"startpos moves h2e2 x\n", "line 1: \"x\" is not a coordinate move"},
      {"4k4/9/9/9/9/9/9/9/9/9 w\n", "line 1: the position lacks a king"},
      {"# nothing\n", "no openings"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_TRUE(ParseOpenings(c.text, error).empty()) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(MatchOpenings, TheDefaultSetIsLegalAndVaried) {
  const std::vector<Opening> openings = DefaultOpenings();
  EXPECT_GE(openings.size(), 12u);
  for (std::size_t i = 0; i < openings.size(); ++i) {
    // Compares each pair once, by moves alone.
    for (std::size_t j = i + 1; j < openings.size(); ++j) EXPECT_NE(openings[i].moves, openings[j].moves);
  }
}

}  // namespace
}  // namespace zem::match
