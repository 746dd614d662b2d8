// Games at and beyond the engine's limits: a 300-move history full of captures, a position
// command with 10,000 moves, and banned-move lists that leave one move or none. The engine
// answers each in time with a move of the position actually reached.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/perft.h"
#include "tests/e2e/uci_game.h"
#include "tests/soak/soak_commands.h"

namespace zem::e2e {
namespace {

using Lines = std::vector<std::string>;

// The last line of the reply to a depth-2 search after the position line; empty when none came
// or the engine was not ready after it.
std::string AnswerTo(const std::vector<std::string>& commands) {
  auto engine = StartedEngine();
  if (engine == nullptr) return "";
  engine->Send("setoption usebook on");
  for (const std::string& line : commands) engine->Send(line);
  engine->Send("go depth 2");
  const auto lines = ReadSearch(*engine);
  engine->Send("isready");
  if (!lines || engine->ReadUntil("readyok") == std::nullopt) return "";
  return lines->back();
}

// Whether "bestmove M" names a legal move of the position given by its FEN.
bool IsLegalAnswer(const std::string& answer, const std::string& fen) {
  const Lines words = SplitWords(answer);
  return words.size() == 2 && words[0] == "bestmove" && Referee(fen).IsLegal(words[1]);
}

TEST(FaultGameLimitsTest, LongGamesAreAnsweredInThePositionReached) {
  for (const int plies : {299, 300, 301, 10000}) {
    const soak::RandomGame game = soak::RandomGameOfLength(plies);
    const std::string answer = AnswerTo({"position startpos moves " + soak::Join(game.moves)});
    EXPECT_TRUE(IsLegalAnswer(answer, game.fens.back())) << plies << " plies: " << answer << " in " << game.fens.back();
  }
}

TEST(FaultGameLimitsTest, TenThousandMovesAfterAFen) {
  const soak::RandomGame game = soak::RandomGameOfLength(10000);
  // The same game from the position after its 5000th ply: 5000 moves on a FEN.
  const std::vector<std::string> rest(game.moves.begin() + 5000, game.moves.end());
  const std::string answer = AnswerTo({"position fen " + game.fens[5000] + " moves " + soak::Join(rest)});
  EXPECT_TRUE(IsLegalAnswer(answer, game.fens.back())) << answer << " in " << game.fens.back();
}

TEST(FaultGameLimitsTest, BanningEveryLegalMoveResignsAndOneLeftIsPlayed) {
  Referee start;
  Move legal[MaxMoveEntries];
  const int count = generateLegalMoves(*start.position, legal);
  ASSERT_GT(count, 1);
  std::vector<std::string> all;
  for (int i = 0; i < count; ++i) all.push_back(moveToText(legal[i]));
  // With the book in use too: a banned book move is never answered.
  EXPECT_EQ(AnswerTo({"position startpos", "banmoves " + soak::Join(all)}), "bestmove ^<^< resign");
  const std::string kept = all.back();
  all.pop_back();
  EXPECT_EQ(AnswerTo({"position startpos", "banmoves " + soak::Join(all)}), "bestmove " + kept);
  // Every legal move of the position after the 300th ply of a long game.
  const soak::RandomGame game = soak::RandomGameOfLength(300);
  Referee reached(game.fens.back());
  const int reachedCount = generateLegalMoves(*reached.position, legal);
  std::vector<std::string> banned;
  for (int i = 0; i < reachedCount; ++i) banned.push_back(moveToText(legal[i]));
  EXPECT_EQ(AnswerTo({"position startpos moves " + soak::Join(game.moves), "banmoves " + soak::Join(banned)}),
            "bestmove ^<^< resign");
}

}  // namespace
}  // namespace zem::e2e
