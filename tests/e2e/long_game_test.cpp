// A game that goes on for hundreds of moves without a capture or a pawn move: a controller that
// sends the position after the last irreversible move (as the UCI2WB adapter does) then gives
// the engine a long move list. The rules never end a game for its length, and the adapter cannot
// handle "nobestmove" (its GUI would wait until the clock runs out), so the engine must answer
// with a move of the position actually reached.
#include <gtest/gtest.h>
#include <string>

#include "tests/e2e/engine_process.h"
#include "tests/e2e/session_helpers.h"

namespace zem::e2e {
namespace {

// The two rooks on the a-file shuffle forth and back: every four plies the start position
// comes back.
std::string ShuffleMoves(int plies) {
  static const char* const cycle[] = {"a0a1", "a9a8", "a1a0", "a8a9"};
  std::string moves;
  for (int i = 0; i < plies; ++i) moves += std::string(" ") + cycle[i % 4];
  return moves;
}

// The final line of a depth-1 search after the given number of shuffle plies.
std::string AnswerAfter(int plies) {
  EngineProcess engine;
  if (!Handshake(engine)) return "no handshake";
  engine.Send("setoption usebook false");
  engine.Send("position startpos moves" + ShuffleMoves(plies));
  engine.Send("go depth 1");
  const auto lines = engine.ReadUntilMatch(
      [](const std::string& line) { return line.rfind("bestmove", 0) == 0 || line == "nobestmove"; });
  engine.Send("quit");
  return lines ? lines->back() : "no answer";
}

// Rank digit of the from square of "bestmove f r ...": red's pieces stand on ranks 0 to 3 in
// the start position, black's on 6 to 9.
char FromRank(const std::string& answer) { return answer.size() >= 13 ? answer[10] : '?'; }

TEST(LongGameTest, AGameOfThreeHundredEntriesIsAnsweredWithAMove) {
  for (int plies : {298, 299}) {
    const std::string answer = AnswerAfter(plies);
    ASSERT_EQ(answer.rfind("bestmove ", 0), 0u) << plies << " plies: " << answer;
    EXPECT_EQ(answer.find("resign"), std::string::npos) << answer;
    // After an odd number of plies black is to move.
    const bool blackToMove = plies % 2 == 1;
    EXPECT_EQ(FromRank(answer) >= '6', blackToMove) << plies << " plies: " << answer;
  }
}

TEST(LongGameTest, MovesBeyondTheHistoryStillReachTheGamesPosition) {
  for (int plies : {320, 401, 1000}) {
    const std::string answer = AnswerAfter(plies);
    ASSERT_EQ(answer.rfind("bestmove ", 0), 0u) << plies << " plies: " << answer;
    const bool blackToMove = plies % 2 == 1;
    EXPECT_EQ(FromRank(answer) >= '6', blackToMove) << plies << " plies: " << answer;
  }
}

}  // namespace
}  // namespace zem::e2e
