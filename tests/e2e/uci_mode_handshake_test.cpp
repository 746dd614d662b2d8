// UCI mode through the real binary: how it is chosen, its handshake, and the commands that need
// no search.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/uci_mode_session.h"

namespace zem::e2e {
namespace {

using Lines = std::vector<std::string>;

// Drives engine processes through their input and output and compares the replies with exact text.
// A test starts an engine of its own, gets through the handshake, sends commands, and usually lets
// Synchronise collect what they answered, so a surplus line fails as surely as a missing one.
// Position and options live in the engine process, so within a test the order of commands matters,
// while nothing carries over from one test to the next. Values that depend on the machine, the
// evaluation and the legality of moves are taken from the project's own functions and tool instead
// of fixed text.
TEST(UciModeHandshakeTest, UciIsAnsweredWithIdentificationOptionsAndUciok) {
  EngineProcess engine;
  ASSERT_TRUE(engine.Started());
  engine.Send("uci");
  EXPECT_EQ(engine.ReadUntil("uciok"), UciHandshakeLines());
}

// The first of "uci" and "ucci" chooses the dialect for the rest of the run; lines before it are
// dropped as before.
TEST(UciModeHandshakeTest, TheFirstHandshakeChoosesTheDialect) {
  struct Case {
    const char* name;
    Lines sent;
    const char* handshakeEnd;
    Lines expected;  // the answers after the handshake
  };
  const Case cases[] = {
      {"uci, then ucci is an unknown command",
       {"uci", "ucci", "isready"},
       "uciok",
       {"info string unknown command: ucci", "readyok"}},
      {"ucci, then uci is dropped", {"ucci", "uci", "isready"}, "ucciok", {"readyok"}},
      {"lines before uci are dropped", {"isready", "stop", "go depth 1", "uci", "isready"}, "uciok", {"readyok"}},
      {"letter case", {"UCI", "IsReady"}, "uciok", {"readyok"}},
  };
  for (const Case& c : cases) {
    EngineProcess engine;
    for (const std::string& line : c.sent) engine.Send(line);
    ASSERT_TRUE(engine.ReadUntil(c.handshakeEnd)) << c.name;
    Lines answers;
    for (std::size_t i = 0; i < c.expected.size(); ++i) answers.push_back(engine.ReadLine().value_or("(none)"));
    EXPECT_EQ(answers, c.expected) << c.name;
  }
}

TEST(UciModeHandshakeTest, RefusedCommandsAreAnsweredWithTheirReason) {
  auto engine = StartedUciEngine();
  ASSERT_NE(engine, nullptr);
  const std::string threadsRange =
      "info string Threads: the value must be a number from 1 to " + std::to_string(HardwareThreads());
  const std::string hashRange =
      "info string Hash: the value must be a number from 16 to " + std::to_string(HashTable::LargestMegabytes());
  const std::string beyondTheMachine = "setoption name Hash value " + std::to_string(HashTable::LargestMegabytes() + 1);
  const std::string eloRange = "info string UCI_Elo: the value must be a number from " +
                               std::to_string(StrengthLevelElo(1)) + " to " +
                               std::to_string(StrengthLevelElo(FullStrength));
  const std::string eloBelow = "setoption name UCI_Elo value " + std::to_string(StrengthLevelElo(1) - 1);
  const std::pair<const char*, const char*> cases[] = {
      {"hello world", "info string unknown command: hello"},
      {"banmoves a0a1", "info string unknown command: banmoves"},
      {"setoption usebook false", "info string setoption: \"name\" must follow"},
      {"setoption name Style value risky", "info string no such option: Style"},
      {"setoption name Hash value 8", hashRange.c_str()},
      {"setoption name Hash value lots", hashRange.c_str()},
      {beyondTheMachine.c_str(), hashRange.c_str()},
      {"setoption name MultiPV value 65", "info string MultiPV: the value must be a number from 1 to 64"},
      {"setoption name Threads value 0", threadsRange.c_str()},
      {"setoption name Ponder value yes", "info string Ponder: the value must be true or false"},
      {"setoption name UCI_Variant value chess", "info string UCI_Variant: the value must be one of xiangqi"},
      {"setoption name Pruning value huge", "info string Pruning: the value must be one of none, small, medium, large"},
      {"setoption name BookFile value", "info string BookFile: a file name must follow \"value\""},
      {"setoption name Level value 0", "info string Level: the value must be a number from 1 to 10"},
      {"setoption name Level value 11", "info string Level: the value must be a number from 1 to 10"},
      {eloBelow.c_str(), eloRange.c_str()},
      {"position", "info string position: \"startpos\" or \"fen FEN\" must follow"},
      {"go perft 13", "info string go perft: the depth must be 12 or less"},
  };
  for (const auto& [sent, answer] : cases) {
    engine->Send(sent);
    EXPECT_EQ(Synchronise(*engine), Lines{answer}) << sent;
  }
  // A move that cannot be played is skipped and the game goes on; a text naming no square ends
  // the list.
  const std::pair<const char*, Lines> positions[] = {
      {"position startpos moves h2e2 h2e3 h9g7",
       {"info string position: a move that cannot be played here is skipped: h2e3"}},
      {"position startpos moves h2e2 z9z9 h9g7",
       {"info string position: a move that cannot be played here is skipped: z9z9",
        "info string position: a move that cannot be played here is skipped: h9g7"}},
      // A word that is no move at all is named too, and the game goes on after it.
      {"position startpos moves h2e2 h2e2x h9g7 b0",
       {"info string position: not a move, skipped: h2e2x", "info string position: not a move, skipped: b0"}},
  };
  for (const auto& [sent, answer] : positions) {
    engine->Send(sent);
    EXPECT_EQ(Synchronise(*engine), answer) << sent;
  }
  engine->Send("position startpos moves h2e2 h2e3 h9g7");
  engine->Send("d");
  const auto board = Synchronise(*engine);
  ASSERT_TRUE(board.has_value());
  EXPECT_EQ(std::count(board->begin(), board->end(),
                       "Fen: rnbakab1r/9/1c4nc1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C4/9/RNBAKABNR w - - 0 1"),
            1);
}

// A FEN that no game can reach is refused with its reason, and the engine keeps its position.
TEST(UciModeHandshakeTest, AnImpossiblePositionIsRefusedAndTheOldOneKept) {
  auto engine = StartedUciEngine();
  ASSERT_NE(engine, nullptr);
  const std::pair<const char*, const char*> cases[] = {
      {"4k4/9/9/9/9/9/9/9/9/4K4 w - - 0 1", "the kings face each other on file e"},
      {"3k5/9/9/9/9/9/9/9/9/A3K4 w - - 0 1", "'A' on a0 stands where it can never be"},
      {"3k5/9/9/9/3p5/9/9/9/9/4K4 b - - 0 1", "'p' on d5 stands where it can never be"},
      {"3k5/9/9/9/9/9/9/9/9/RRR1K4 w - - 0 1", "'R' on c0 is one more than a side has"},
      {"3k5/9/9/9/9/9/9/9/9/4K4R1R w - - 0 1", "rank 0 has more than nine squares"},
      {"3k5/9/9/9/9/9/9/9/9/3XK4 w - - 0 1", "'X' is no piece letter"},
  };
  const std::string kept = "rnbakab1r/9/1c4nc1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C4/9/RNBAKABNR w - - 0 1";
  engine->Send("position startpos moves h2e2 h9g7");
  for (const auto& [fen, reason] : cases) {
    engine->Send(std::string("position fen ") + fen + " moves e0e1");
    engine->Send("d");
    const auto lines = Synchronise(*engine);
    ASSERT_TRUE(lines.has_value());
    ASSERT_FALSE(lines->empty());
    EXPECT_EQ(lines->front(),
              std::string("info string position: refused, ") + reason + "; the position stays as it was")
        << fen;
    EXPECT_EQ(std::count(lines->begin(), lines->end(), "Fen: " + kept), 1) << fen;
  }
}

TEST(UciModeHandshakeTest, AcceptedCommandsAnswerNothing) {
  auto engine = StartedUciEngine();
  ASSERT_NE(engine, nullptr);
  for (const char* line :
       {"debug on", "register later", "ucinewgame", "stop", "ponderhit", "position startpos moves h2e2",
        "setoption name threads value 1", "SETOPTION NAME clear hash", "setoption name UCI_Variant value Xiangqi",
        "setoption name Move Overhead value 100", "setoption name Ponder value true", "setoption name MultiPV value 64",
        "setoption name Hash value 32", "setoption name Level value 3",
        "setoption name UCI_LimitStrength value false"}) {
    engine->Send(line);
    EXPECT_EQ(Synchronise(*engine), Lines{}) << line;
  }
}

TEST(UciModeHandshakeTest, QuitEndsWithoutAFarewellLine) {
  auto engine = StartedUciEngine();
  ASSERT_NE(engine, nullptr);
  engine->Send("quit");
  // Anything printed between quit and the end of the output would appear here.
  EXPECT_EQ(engine->ReadToEnd(), Lines{});
  const auto status = engine->WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->CleanExit());
}

TEST(UciModeHandshakeTest, TheEndOfInputEndsTheProcess) {
  auto engine = StartedUciEngine();
  ASSERT_NE(engine, nullptr);
  engine->CloseInput();
  // No quit is sent, so closing the input alone has to end the process, within the bound that is
  // longer under the address sanitizer.
  const auto status = engine->WaitForExit(ExitWithinMs);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->CleanExit());
}

TEST(UciModeHandshakeTest, DisplayShowsTheBoardItsFenAndKey) {
  auto engine = StartedUciEngine();
  ASSERT_NE(engine, nullptr);
  engine->Send("position startpos moves h2e2 h9g7");
  engine->Send("d");
  const auto lines = Synchronise(*engine);
  ASSERT_TRUE(lines.has_value());
  const Lines expectedBoard = {
      "  +-------------------+", "9 | r n b a k a b . r |",
      "8 | . . . . . . . . . |", "7 | . c . . . . n c . |",
      "6 | p . p . p . p . p |", "5 | . . . . . . . . . |",
      "4 | . . . . . . . . . |", "3 | P . P . P . P . P |",
      "2 | . C . . C . . . . |", "1 | . . . . . . . . . |",
      "0 | R N B A K A B N R |", "  +-------------------+",
      "    a b c d e f g h i",   "Fen: rnbakab1r/9/1c4nc1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C4/9/RNBAKABNR w - - 0 1",
  };
  ASSERT_EQ(lines->size(), expectedBoard.size() + 1);
  EXPECT_EQ(Lines(lines->begin(), lines->end() - 1), expectedBoard);
  EXPECT_TRUE(HasPrefix(lines->back(), "Key: ")) << lines->back();
  EXPECT_EQ(lines->back().size(), std::string("Key: ").size() + 16);
  // The key is the position's: the same position reached by other moves has it too.
  engine->Send("position fen rnbakab1r/9/1c4nc1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C4/9/RNBAKABNR w - - 0 1");
  engine->Send("d");
  const auto again = Synchronise(*engine);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->back(), lines->back());
}

TEST(UciModeHandshakeTest, EvalPrintsTheSameBreakdownAsTheTool) {
  const std::string fen = "rnbakab1r/9/1c4nc1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C4/9/RNBAKABNR w - - 0 1";
  auto engine = StartedUciEngine();
  ASSERT_NE(engine, nullptr);
  engine->Send("position fen " + fen);
  engine->Send("eval");
  const auto lines = Synchronise(*engine);
  ASSERT_TRUE(lines.has_value());
  // The shell splits the unquoted FEN at its spaces, so the tool receives its six fields as
  // separate arguments.
  const std::string tool = std::string(ZEMTOOL_BINARY) + " eval " + fen;
  FILE* pipe = ::popen(tool.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  Lines expected;
  char buffer[256];
  // fgets keeps the newline, which is removed to match the engine's lines. A line with its newline
  // must fit in 255 characters to remain one entry.
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    expected.push_back(line);
  }
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(*lines, expected);
  // Equality alone would accept the same error text from both programs; a closing score shows that
  // a breakdown was printed.
  EXPECT_TRUE(HasPrefix(lines->back(), "score ")) << lines->back();
}

TEST(UciModeHandshakeTest, GoPerftListsEachRootMoveAndTheTotal) {
  auto engine = StartedUciEngine();
  ASSERT_NE(engine, nullptr);
  // Start position: 44 moves, 1920 leaves at depth 2, 79666 at depth 3.
  for (const auto& [depth, total, moves] : {std::tuple{1, 44, 44}, {2, 1920, 44}, {3, 79666, 44}}) {
    engine->Send("position startpos");
    engine->Send("go perft " + std::to_string(depth));
    const auto lines = engine->ReadUntilPrefix("Nodes searched: ");
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(lines->back(), "Nodes searched: " + std::to_string(total));
    // One line for each root move, an empty line and the total: 44 + 2 = 46 at every depth.
    ASSERT_EQ(static_cast<int>(lines->size()), moves + 2);
    EXPECT_EQ((*lines)[lines->size() - 2], "");
    long long sum = 0;
    Referee referee;
    for (int i = 0; i < moves; ++i) {
      const std::string& line = (*lines)[static_cast<std::size_t>(i)];
      // A line is a four-character move, ": " and a count, so the count starts at index 6. The
      // format is asserted first because stoll throws when no number is there.
      ASSERT_EQ(line.substr(4, 2), ": ") << line;
      // IsLegal takes the move back, so every root move is judged from the start position.
      EXPECT_TRUE(referee.IsLegal(line.substr(0, 4))) << line;
      sum += std::stoll(line.substr(6));
    }
    // The counts must add up to the total: at depth 1 that is 44, at depth 2 the 44 counts make
    // 1920.
    EXPECT_EQ(sum, total);
  }
}

}  // namespace
}  // namespace zem::e2e
