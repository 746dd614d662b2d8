// Every line printed with "pv" is the line the search found: each move legal in turn, nothing
// after a position that repeats, at most the iteration's depth of moves, and a mate line that
// ends in the mate it announces.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "board/movegen.h"
#include "board/position_text.h"
#include "tests/search/driver_test_engine.h"
#include "tests/search/legal_moves.h"
#include "tests/search/mate_positions.h"

namespace zem::testing {
namespace {

using Lines = std::vector<std::string>;

i32 LegalMoveCount(Position& position) { return static_cast<i32>(LegalMoves(position).size()); }

Position Loaded(const std::string& fen, const std::vector<std::string>& moves) {
  Position position;
  std::vector<MxStringW> texts;
  for (const std::string& m : moves) texts.push_back(MxStringW::FromAscii(m.c_str()));
  SetPosition(position, MxStringW::FromAscii(fen.c_str()), texts);
  return position;
}

// Checks one "info depth D score S pv ..." line against the position it was searched from.
void ExpectSoundLine(const std::string& fen, const std::vector<std::string>& moves, const std::string& line) {
  const Lines w = Words(line);
  ASSERT_GE(w.size(), 6u) << line;
  ASSERT_EQ(w[5], "pv") << line;
  const i32 depth = std::stoi(w[2]);
  const i32 score = std::stoi(w[4]);
  const bool mating = score > MateZone && score < MateValue;
  const i32 length = static_cast<i32>(w.size()) - 6;
  ASSERT_GE(length, 1) << line;
  if (!mating && score >= -MateZone) {
    EXPECT_LE(length, std::max(depth, 1)) << line;
  }
  Position position = Loaded(fen, moves);
  for (i32 i = 0; i < length; ++i) {
    const Move move = textToMove(w[6 + std::size_t(i)]);
    ASSERT_TRUE(position.isValidMove(move) && position.makeMove(move)) << "move " << i << ": " << line;
    if (i + 1 < length) {
      EXPECT_EQ(position.repetitionStatus(1), 0) << "a move after a repetition: " << line;
    }
  }
  if (mating) {
    EXPECT_EQ(length, MateValue - score) << line;
    EXPECT_EQ(LegalMoveCount(position), 0) << "the mate line does not end in mate: " << line;
  }
}

void ExpectSoundSearch(const std::string& fen, const std::vector<std::string>& moves, i32 depth) {
  DriverEngine d;
  std::vector<MxStringW> texts;
  for (const std::string& m : moves) texts.push_back(MxStringW::FromAscii(m.c_str()));
  SetPosition(d.engine->thread.position, MxStringW::FromAscii(fen.c_str()), texts);
  d.GoDepth(depth);
  for (const std::string& line : d.Lines()) {
    if (StartsWith(line, "info depth ") && line.find(" pv ") != std::string::npos) {
      ExpectSoundLine(fen, moves, line);
    }
  }
}

std::vector<std::string> SplitMoves(const std::string& text) { return Words(text); }

// A game in which the best line at depth 8 runs into a repeated position; a move from another
// line used to be printed after it.
TEST(PrincipalVariation, NothingFollowsARepeatedPosition) {
  const std::vector<std::string> moves = SplitMoves(
      "b2g2 c9a7 g2f2 b7g7 a3a4 i9i7 f2a2 h7h0 i0i2 c6c5 h2b2 g7c7 b2f2 c7c3 e0e1 i7i9 a4a5 h9g7 "
      "a2a1 c3c2 a1a4 a9a8 e1d1 e9e8 b0a2 h0h6 a4f4 h6h0 a2b4 h0h4 b4a2 b9c7 f2f3 i9i7 i2g2 a8a9 "
      "f3f9 h4h7 f9f7 h7h2 f4i4 c7d5 f7e7 h2h6 e7f7");
  ExpectSoundSearch(std::string(StartFen), moves, 8);
}

TEST(PrincipalVariation, MateLinesEndInTheMate) {
  std::vector<std::string> fens;
  for (const MateCase& c : MateCases) fens.push_back(c.fen);
  // At depth 1 the checks lead into quiescence, whose capture mates.
  fens.push_back("3k5/4a4/9/9/9/9/9/9/R8/4K4 w");
  fens.push_back("4k4/4a4/9/9/9/9/9/9/R8/R2K5 w");
  for (const std::string& fen : fens) {
    SCOPED_TRACE(fen);
    ExpectSoundSearch(fen, {}, 6);
  }
}

// Random middle games and endings reached by random play, searched to depths 1 to 6.
TEST(PrincipalVariation, EveryPrintedLineIsALegalSequenceOfTheSearch) {
  std::mt19937 random(20261222);
  for (int game = 0; game < 24; ++game) {
    Position position = Loaded(std::string(StartFen), {});
    std::vector<std::string> moves;
    const int plies = 8 + static_cast<int>(random() % 80);
    for (int ply = 0; ply < plies; ++ply) {
      const std::vector<Move> legal = LegalMoves(position);
      if (legal.empty()) break;
      const Move move = legal[random() % legal.size()];
      ASSERT_TRUE(position.makeMove(move));
      moves.push_back(moveToText(move));
    }
    SCOPED_TRACE(::testing::Message() << "game " << game << " after " << moves.size() << " plies");
    ExpectSoundSearch(std::string(StartFen), moves, 1 + game % 6);
  }
}

}  // namespace
}  // namespace zem::testing
