// The controller hangs up in every state of the engine: during each form of go, with and
// without batch mode (which reads no input during a search), during a book probe, and in the
// middle of a line. The engine must finish what it was doing with a legal move, say "bye" last
// and exit with status 0 in time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/uci_game.h"

namespace zem::e2e {
namespace {

using Lines = std::vector<std::string>;

// Every form of go, with budgets that would last far longer than the test.
const char* const GoForms[] = {
    "go depth 40",
    "go ponder depth 40",
    "go draw depth 40",
    "go infinite",
    "go ponder infinite",
    "go draw infinite",
    "go time 3600000 increment 1000",
    "go time 3600000 movestogo 40 opptime 3600000 oppmovestogo 40",
    "go time 3600000",
    "go ponder time 3600000 increment 0",
    "go ponder time 3600000 movestogo 10",
};

// The engine's last lines: one "bestmove" with a legal move of the position after h2e2, "bye"
// last, and a clean exit within the time limit.
void ExpectLegalMoveThenBye(EngineProcess& engine, const Lines& lines, const std::string& what) {
  ASSERT_FALSE(lines.empty()) << what;
  EXPECT_EQ(lines.back(), "bye") << what;
  int answers = 0;
  for (const std::string& line : lines) {
    if (!HasPrefix(line, "bestmove ") && line != "nobestmove") continue;
    ++answers;
    Referee referee;
    ASSERT_TRUE(referee.Play("h2e2"));
    const Lines words = SplitWords(line);
    EXPECT_TRUE(words.size() >= 2 && referee.IsLegal(words[1])) << what << ": " << line;
  }
  EXPECT_EQ(answers, 1) << what;
  const auto status = engine.WaitForExit(ExitWithinMs);
  ASSERT_TRUE(status.has_value()) << what << ": still running";
  EXPECT_TRUE(status->CleanExit()) << what << ": code " << status->code << " signal " << status->signal;
}

// The search is under way once its first line has come.
void StartSearch(EngineProcess& engine, bool batch, const std::string& go) {
  engine.Send("setoption usebook false");
  engine.Send(batch ? "setoption batch on" : "setoption batch off");
  engine.Send("position startpos moves h2e2");
  engine.Send(go);
  ASSERT_TRUE(engine.ReadUntilPrefix("info ").has_value()) << go;
}

// A search that only the controller ends: infinite, or pondering.
bool WaitsForTheController(const std::string& go) {
  return go.find(" infinite") != std::string::npos || go.find(" ponder") != std::string::npos;
}

// In batch mode a search with limits of its own ends by them (see below); hanging up ends the
// others.
TEST(FaultEndOfInputTest, HangingUpDuringEveryGoFormEndsTheSearchAndTheEngine) {
  for (const bool batch : {false, true}) {
    for (const char* go : GoForms) {
      if (batch && !WaitsForTheController(go)) continue;
      const std::string what = std::string(batch ? "batch " : "") + go;
      auto engine = StartedEngine();
      ASSERT_NE(engine, nullptr);
      StartSearch(*engine, batch, go);
      engine->CloseInput();
      ExpectLegalMoveThenBye(*engine, engine->ReadToEnd(), what);
    }
  }
}

// A command file in batch mode, its end of input right behind the "go": the search goes to
// the depth asked before the end of input is taken as "quit". Without batch mode the end of
// input is a "quit" the search obeys at once.
TEST(FaultEndOfInputTest, ABatchSearchEndsByItsOwnLimitsBeforeTheEndOfInput) {
  for (const char* go : {"go depth 8", "go draw depth 8"}) {
    auto engine = StartedEngine();
    ASSERT_NE(engine, nullptr);
    engine->SendRaw("setoption usebook false\nsetoption batch on\nposition startpos moves h2e2\n" + std::string(go) +
                    "\n");
    engine->CloseInput();
    const Lines lines = engine->ReadToEnd();
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& line) { return HasPrefix(line, "info depth 8 "); }),
              lines.end())
        << go << ": the search stopped before depth 8";
    ExpectLegalMoveThenBye(*engine, lines, go);
  }
}

TEST(FaultEndOfInputTest, HangingUpInTheMiddleOfALineDuringASearch) {
  auto engine = StartedEngine();
  ASSERT_NE(engine, nullptr);
  StartSearch(*engine, false, "go infinite");
  engine->SendRaw("isre");
  engine->CloseInput();
  ExpectLegalMoveThenBye(*engine, engine->ReadToEnd(), "a cut line");
}

// The input ends while the engine looks the position up in its book: the book's move is still
// answered, then "bye".
TEST(FaultEndOfInputTest, HangingUpDuringABookProbe) {
  auto engine = StartedEngine();
  ASSERT_NE(engine, nullptr);
  const std::string binary = ZEM_BINARY;
  engine->SendRaw("setoption bookfiles " + binary.substr(0, binary.rfind('/')) +
                  "/zem.DAT\nsetoption usebook on\nposition startpos moves h2e2\ngo depth 40\n");
  engine->CloseInput();
  const Lines lines = engine->ReadToEnd();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_TRUE(HasPrefix(lines.front(), "info depth 0 score ")) << "no book line: " << lines.front();
  ExpectLegalMoveThenBye(*engine, lines, "book probe");
}

}  // namespace
}  // namespace zem::e2e
