// Searches through the real binary: the trivial answers, the lines of a search, the end of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/uci_game.h"

namespace zem::e2e {
namespace {

using Lines = std::vector<std::string>;

struct AnswerCase {
  const char* name;
  std::vector<std::string> commands;
  Lines expected;
};

TEST(UciSearchTest, TrivialPositionsAreAnsweredWithoutSearching) {
  const AnswerCase cases[] = {
      {"king capture",
       {"position fen 3k5/9/9/9/9/9/9/9/9/3RK4 w - - 0 1", "go depth 10"},
       {"info depth 0 score 27000 pv d0d9", "bestmove d0d9"}},
      {"every move banned",
       {"position fen 5k3/5r3/9/9/9/9/9/9/9/4K4 w - - 0 1", "banmoves e0e1 e0d1 e0d0", "go depth 10"},
       {"bestmove ^<^< resign"}},
      {"banned moves stay for the next position",
       {"banmoves e0e1 e0d1 e0d0", "position fen 5k3/5r3/9/9/9/9/9/9/9/4K4 w - - 0 1", "go infinite"},
       {"bestmove ^<^< resign"}},
      {"checkmated", {"position fen 5k3/3rr4/9/9/9/9/9/9/9/4K4 w - - 0 1", "go depth 3"}, {"bestmove ^<^< resign"}},
  };
  for (const AnswerCase& c : cases) {
    auto engine = StartedEngine();
    ASSERT_NE(engine, nullptr);
    for (const std::string& line : c.commands) engine->Send(line);
    EXPECT_EQ(ReadSearch(*engine), c.expected) << c.name;
  }
}

// The single legal move is searched for its score: to the depth asked, and briefly on a clock.
TEST(UciSearchTest, ASingleLegalMoveIsSearchedForItsScore) {
  const std::pair<const char*, const char*> cases[] = {
      {"go depth 10", "info depth 10 score -27998 pv e0e1 f8e8"},
      {"go time 60000 increment 0", "info depth 8 score -27998 pv e0e1 f8e8"},
  };
  for (const auto& [go, deepest] : cases) {
    auto engine = StartedEngine();
    ASSERT_NE(engine, nullptr);
    engine->Send("position fen 5k3/3r1r3/9/9/9/9/9/9/9/4K4 w - - 0 1");
    engine->Send(go);
    const auto lines = ReadSearch(*engine);
    ASSERT_TRUE(lines.has_value()) << go;
    EXPECT_EQ(lines->back(), "bestmove e0e1") << go;
    EXPECT_NE(std::find(lines->begin(), lines->end(), deepest), lines->end()) << go;
    EXPECT_EQ(std::find(lines->begin(), lines->end(), "info depth 0 score 0 pv e0e1"), lines->end()) << go;
  }
}

// Black's only move that is not mated at once, f9e9, is mated by almost any red reply: a
// shallow selective search misses it, so the search goes on to the depth asked (or on a clock
// to a few plies) and finds the mate, with every evaluation.
TEST(UciSearchTest, TheOnlyMoveThatIsNotMatedAtOnceIsSearchedOn) {
  for (const char* knowledge : {"none", "small", "medium", "large"}) {
    for (const char* go : {"go depth 7", "go time 60000 increment 0"}) {
      const std::string context = std::string(knowledge) + ", " + go;
      auto engine = StartedEngine();
      ASSERT_NE(engine, nullptr);
      engine->Send(std::string("setoption knowledge ") + knowledge);
      engine->Send("position fen 3a1k3/4a4/9/9/5R2P/2B6/9/9/9/4KA3 b - - 0 1");
      engine->Send(go);
      const auto lines = ReadSearch(*engine);
      ASSERT_TRUE(lines.has_value()) << context;
      ASSERT_GE(lines->size(), 2u) << context;
      EXPECT_EQ(lines->back(), "bestmove f9e9") << context;
      const Lines last = SplitWords(lines->at(lines->size() - 2));
      ASSERT_GE(last.size(), 7u) << context;
      if (std::string(go) == "go depth 7") {
        EXPECT_EQ(last[2], "7") << context;
      }
      EXPECT_EQ(last[4], "-27998") << context << ": " << lines->at(lines->size() - 2);
      EXPECT_EQ(last[6], "f9e9") << context;
    }
  }
}

TEST(UciSearchTest, GoDepthPrintsDeepeningLinesAndALegalBestMove) {
  auto engine = StartedEngine();
  ASSERT_NE(engine, nullptr);
  engine->Send("setoption usebook false");
  engine->Send("position startpos moves h2e2 h9g7");
  engine->Send("go depth 5");
  const auto lines = ReadSearch(*engine);
  ASSERT_TRUE(lines.has_value());
  ASSERT_GE(lines->size(), 2u);
  const Lines last = SplitWords(lines->at(lines->size() - 2));
  EXPECT_EQ(last[0] + " " + last[1] + " " + last[2], "info depth 5");
  const Lines best = SplitWords(lines->back());
  ASSERT_EQ(best.size(), 2u);
  EXPECT_EQ(best[1], last[6]);
  Referee referee;
  ASSERT_TRUE(referee.Play("h2e2") && referee.Play("h9g7"));
  EXPECT_TRUE(referee.IsLegal(best[1])) << best[1];
}

// Only a new best move or a new depth makes a line: none repeats the one before it.
TEST(UciSearchTest, NoInfoLineIsWrittenTwice) {
  for (const char* go : {"go depth 9", "go time 1000 increment 0"}) {
    auto engine = StartedEngine();
    ASSERT_NE(engine, nullptr);
    engine->Send("setoption usebook false");
    engine->Send("position startpos moves h2e2 h9g7");
    engine->Send(go);
    const auto lines = ReadSearch(*engine);
    ASSERT_TRUE(lines.has_value()) << go;
    ASSERT_GE(lines->size(), 3u) << go;
    for (std::size_t i = 1; i + 1 < lines->size(); ++i) {
      EXPECT_NE((*lines)[i], (*lines)[i - 1]) << go << ": line " << i;
    }
  }
}

TEST(UciSearchTest, IllegalMovesOfAPositionAreSkipped) {
  auto engine = StartedEngine();
  ASSERT_NE(engine, nullptr);
  engine->Send("setoption usebook false");
  // a0a5 jumps the rook over its own pawn; the game goes on after it.
  engine->Send("position startpos moves h2e2 a0a5 h9g7");
  engine->Send("go depth 2");
  const auto lines = ReadSearch(*engine);
  ASSERT_TRUE(lines.has_value());
  Referee referee;
  ASSERT_TRUE(referee.Play("h2e2") && referee.Play("h9g7"));
  EXPECT_TRUE(referee.IsLegal(SplitWords(lines->back())[1])) << lines->back();
}

// Kings that face each other are no position of a game: refused, and the engine searches the
// position it had rather than take a king.
TEST(UciSearchTest, AnImpossiblePositionIsRefusedAndTheOldOneSearched) {
  auto engine = StartedEngine();
  ASSERT_NE(engine, nullptr);
  engine->Send("setoption usebook false");
  engine->Send("position startpos moves h2e2 h9g7");
  engine->Send("position fen 4k4/9/9/9/9/9/9/9/9/4K4 w - - 0 1");
  engine->Send("go depth 2");
  const auto lines = ReadSearch(*engine);
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(lines->front(),
            "info string position: refused, the kings face each other on file e; the position stays as it was");
  Referee referee;
  ASSERT_TRUE(referee.Play("h2e2") && referee.Play("h9g7"));
  EXPECT_TRUE(referee.IsLegal(SplitWords(lines->back())[1])) << lines->back();
}

TEST(UciSearchTest, AMateLineIsPrintedInFull) {
  auto engine = StartedEngine();
  ASSERT_NE(engine, nullptr);
  engine->Send("position fen 4k4/9/9/9/9/9/9/9/R8/1R1K5 w - - 0 1");
  engine->Send("go depth 2");
  const auto lines = ReadSearch(*engine);
  ASSERT_TRUE(lines.has_value());
  EXPECT_NE(std::find(lines->begin(), lines->end(), "info depth 1 score 27997 pv a1e1 e9f9 e1e8"), lines->end());
  EXPECT_EQ(lines->back(), "bestmove a1e1");
}

TEST(UciSearchTest, GoInfiniteWithoutAPositionSearchesTheStartUntilStop) {
  auto engine = StartedEngine();
  ASSERT_NE(engine, nullptr);
  engine->Send("setoption usebook false");  // the build's book would answer the start at once
  engine->Send("go infinite");
  // Still searching a while later: no answer before "stop".
  EXPECT_FALSE(engine->ReadUntilPrefix("bestmove", 300).has_value());
  engine->Send("stop");
  const auto lines = ReadSearch(*engine);
  ASSERT_TRUE(lines.has_value());
  EXPECT_TRUE(Referee().IsLegal(SplitWords(lines->back())[1])) << lines->back();
  engine->Send("isready");
  EXPECT_EQ(engine->ReadLine(), "readyok");
}

// The search that the controller ends answers its move, then the engine says "bye" and exits.
void ExpectBestMoveThenBye(EngineProcess& engine) {
  const auto lines = ReadSearch(engine);
  ASSERT_TRUE(lines.has_value());
  EXPECT_TRUE(HasPrefix(lines->back(), "bestmove "));
  EXPECT_EQ(engine.ReadToEnd(), Lines{"bye"});
  const auto status = engine.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->CleanExit());
}

TEST(UciSearchTest, QuitDuringASearchPrintsTheBestMoveThenBye) {
  auto engine = StartedEngine();
  ASSERT_NE(engine, nullptr);
  engine->Send("go infinite");
  engine->Send("quit");
  ExpectBestMoveThenBye(*engine);
}

TEST(UciSearchTest, EndOfInputDuringASearchPrintsTheBestMoveThenBye) {
  auto engine = StartedEngine();
  ASSERT_NE(engine, nullptr);
  engine->Send("go infinite");
  engine->CloseInput();
  ExpectBestMoveThenBye(*engine);
}

TEST(UciSearchTest, IsReadyIsAnsweredDuringASearch) {
  auto engine = StartedEngine();
  ASSERT_NE(engine, nullptr);
  engine->Send("setoption usebook false");
  engine->Send("setoption idle large");
  engine->Send("go infinite");
  engine->Send("isready");
  EXPECT_TRUE(engine->ReadUntil("readyok").has_value());
  // Lines other than the four a search answers are dropped, and the search goes on.
  engine->Send("position fen 4k4/9/9/9/9/9/9/9/9/3K5 w - - 0 1");
  engine->Send("isready");
  const auto untilReady = engine->ReadUntil("readyok");
  ASSERT_TRUE(untilReady.has_value());
  for (const std::string& line : *untilReady) EXPECT_FALSE(HasPrefix(line, "bestmove")) << line;
  engine->Send("stop");
  const auto lines = ReadSearch(*engine);
  ASSERT_TRUE(lines.has_value());
  EXPECT_TRUE(Referee().IsLegal(SplitWords(lines->back())[1])) << lines->back();
}

TEST(UciSearchTest, PonderhitAfterTheTargetHasPassedAnswersAtOnce) {
  auto engine = StartedEngine();
  ASSERT_NE(engine, nullptr);
  engine->Send("setoption usebook false");
  engine->Send("position startpos moves h2e2");
  // Budgets 18 / 50 / 500 ms: long passed when ponderhit comes, but a ponder search waits.
  engine->Send("go ponder time 1000 increment 0");
  EXPECT_FALSE(engine->ReadUntilPrefix("bestmove", 700).has_value());
  engine->Send("ponderhit");
  const auto lines = ReadSearch(*engine, 2000);
  ASSERT_TRUE(lines.has_value());
  Referee referee;
  ASSERT_TRUE(referee.Play("h2e2"));
  EXPECT_TRUE(referee.IsLegal(SplitWords(lines->back())[1])) << lines->back();
}

TEST(UciSearchTest, PonderhitBeforeTheTargetGoesOnAsAClockSearch) {
  auto engine = StartedEngine();
  ASSERT_NE(engine, nullptr);
  engine->Send("setoption usebook false");
  engine->Send("go ponder time 4000 increment 0");
  engine->Send("ponderhit draw");
  // Now a normal clock search: it ends by itself within the hard limit of 2000 ms.
  const auto lines = ReadSearch(*engine, 2000 + 3000);
  ASSERT_TRUE(lines.has_value());
  EXPECT_TRUE(Referee().IsLegal(SplitWords(lines->back())[1])) << lines->back();
}

}  // namespace
}  // namespace zem::e2e
