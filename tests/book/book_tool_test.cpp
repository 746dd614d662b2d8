// The book as users make and use it: built by zemtool from a PGN and a move-line file, listed by
// zemtool book dump, and played by the engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "book/opening_book.h"
#include "tests/book/book_fixtures.h"
#include "tests/book/temp_dir.h"
#include "tests/command_run.h"

namespace zem {
namespace {

using testing::positionAfter;

using CommandResult = testing::CommandRun;
using testing::RunCommand;
using testing::ShellQuoted;

// Two games of five and three moves that share h2e2 and then part at Black's reply.
const char* const kPgn =
    "[Event \"club\"]\n[Format \"ICCS\"]\n\n"
    "1. H2-E2 H9-G7 2. H0-G2 I9-H9 3. I0-H0 1-0\n\n"
    "[Event \"club\"]\n[Format \"ICCS\"]\n\n"
    "1. H2-E2 B9-C7 2. H0-G2 0-1\n";

const char* const kMoveLines =
    "# side lines\n"
    "c3c4 : g6g5\n"
    "h2e2 h9g7 h0g2 z9z9 i9h9   # ends at the bad move\n";

// Each test gets its own directory with both inputs written. The book is only named in SetUp and
// does not exist until a test calls build().
class BookTool : public ::testing::Test {
 protected:
  void SetUp() override {
    pgn_ = dir_.write("games.pgn", kPgn);
    lines_ = dir_.write("lines.txt", kMoveLines);
    book_ = dir_.file("built.DAT");
  }

  // The extra text is appended as it is, so it must begin with a space. It puts the options after
  // the input files, while other tests place them before.
  CommandResult build(const std::string& extra = "") const {
    return RunCommand(ShellQuoted(ZEMTOOL_BINARY) + " book build " + ShellQuoted(book_) + " " + ShellQuoted(pgn_) +
                      " " + ShellQuoted(lines_) + extra);
  }

  testing::TempDir dir_;
  std::string pgn_;
  std::string lines_;
  std::string book_;
};

TEST_F(BookTool, BuildsABookWhoseMovesAreFoundAndOffered) {
  const CommandResult built = build();
  ASSERT_EQ(built.status, 0) << built.output;
  EXPECT_NE(built.output.find("lines.txt:3: illegal move 'z9z9'"), std::string::npos) << built.output;
  EXPECT_NE(built.output.find("4 games, 13 moves"), std::string::npos) << built.output;

  const BookLookup start = lookupBookMoves(*positionAfter("", {}), book_);
  ASSERT_EQ(start.count, 2);
  // Equal keys lie in the order of the move value, whose high byte is the to square: c4 before e2.
  EXPECT_EQ(moveToText(start.moves[0].move), "c3c4");
  EXPECT_EQ(start.moves[0].weight, 1);
  EXPECT_EQ(moveToText(start.moves[1].move), "h2e2");
  // Two PGN games and one move line open with h2e2.
  EXPECT_EQ(start.moves[1].weight, 3);

  const BookLookup reply = lookupBookMoves(*positionAfter("", {"h2e2", "h9g7"}), book_);
  ASSERT_EQ(reply.count, 1);
  EXPECT_EQ(moveToText(reply.moves[0].move), "h0g2");
  // One PGN game and the second move line reach this position and go on with h0g2; the other PGN
  // game left at b9c7.
  EXPECT_EQ(reply.moves[0].weight, 2);
  // The move after the bad one was not counted: only the PGN game continues with i9h9.
  const BookLookup deeper = lookupBookMoves(*positionAfter("", {"h2e2", "h9g7", "h0g2"}), book_);
  ASSERT_EQ(deeper.count, 1);
  EXPECT_EQ(deeper.moves[0].weight, 1);

  RandomPair random;
  random.seedZero();
  const Move chosen = probeBook(*positionAfter("", {}), book_, random, nullptr);
  // Either book move will do, so the test does not depend on how the random draw picks between
  // them.
  EXPECT_TRUE(chosen == textToMove("h2e2") || chosen == textToMove("c3c4"));
}

TEST_F(BookTool, OptionsLimitTheBookAndBadArgumentsAreRefused) {
  ASSERT_EQ(build(" --max-ply 1 --min-count 2").status, 0);
  // c3c4 was played once and falls below the minimum count, which leaves h2e2. Replies are second
  // plies and lie beyond the limit.
  EXPECT_EQ(lookupBookMoves(*positionAfter("", {}), book_).count, 1);
  EXPECT_EQ(lookupBookMoves(*positionAfter("", {"h2e2"}), book_).count, 0);

  const std::string tool = ShellQuoted(ZEMTOOL_BINARY);
  // Usage errors exit with 2: a ply limit of 0, a count that is not a number, no input file, no
  // subcommand. The builder's own options do take a maxPly of 0, so the command line is stricter
  // here.
  EXPECT_EQ(RunCommand(tool + " book build " + ShellQuoted(book_) + " --max-ply 0 " + ShellQuoted(pgn_)).status, 2);
  EXPECT_EQ(RunCommand(tool + " book build " + ShellQuoted(book_) + " --min-count x " + ShellQuoted(pgn_)).status, 2);
  EXPECT_EQ(RunCommand(tool + " book build " + ShellQuoted(book_)).status, 2);
  EXPECT_EQ(RunCommand(tool + " book").status, 2);
  // A missing input leaves the earlier book as it was.
  const CommandResult missing =
      RunCommand(tool + " book build " + ShellQuoted(book_) + " " + ShellQuoted(dir_.file("none.pgn")));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("none.pgn"), std::string::npos);
  // Still the one move of the limited book built at the top; a full rebuild would give two.
  EXPECT_EQ(lookupBookMoves(*positionAfter("", {}), book_).count, 1);
}

TEST_F(BookTool, DumpListsTheMovesOfAPosition) {
  ASSERT_EQ(build().status, 0);
  const std::string dump = ShellQuoted(ZEMTOOL_BINARY) + " book dump " + ShellQuoted(book_);
  const CommandResult start = RunCommand(dump);
  EXPECT_EQ(start.status, 0);
  EXPECT_NE(start.output.find("2 book moves"), std::string::npos) << start.output;
  // The share is the weight over the sum for the position: 3 of 4 and 1 of 4.
  EXPECT_NE(start.output.find("h2e2 weight 3 (75.0%)"), std::string::npos) << start.output;
  EXPECT_NE(start.output.find("c3c4 weight 1 (25.0%)"), std::string::npos) << start.output;

  const CommandResult after = RunCommand(dump + " startpos moves h2e2 h9g7");
  EXPECT_NE(after.output.find("h0g2 weight 2 (100.0%)"), std::string::npos) << after.output;
  // The quotes hand the FEN to the tool as a single argument. It is the start position written
  // out, so it leads to the same records as startpos.
  const CommandResult fen =
      RunCommand(dump + " 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1' moves c3c4");
  EXPECT_NE(fen.output.find("g6g5 weight 1"), std::string::npos) << fen.output;
  // c3c4 mirrored is g3g4, whose reply is looked up through its mirror image.
  const CommandResult mirrored = RunCommand(dump + " startpos moves g3g4");
  // Mirroring swaps files c and g and keeps the ranks. The book holds g6g5 as the reply to c3c4,
  // so the answer to g3g4 must be turned back into c6c5.
  EXPECT_NE(mirrored.output.find("c6c5 weight 1"), std::string::npos) << mirrored.output;
  EXPECT_NE(mirrored.output.find("mirror"), std::string::npos) << mirrored.output;

  // The cannon cannot reach the empty h8 past the piece on h7, so the position cannot be set up.
  // That and a missing book exit with 1, not with the usage status 2.
  EXPECT_EQ(RunCommand(dump + " startpos moves h2h8").status, 1);
  EXPECT_EQ(RunCommand(ShellQuoted(ZEMTOOL_BINARY) + " book dump " + ShellQuoted(dir_.file("none.DAT"))).status, 1);
}

TEST_F(BookTool, TheEnginePlaysAMoveOfTheBookItIsGiven) {
  ASSERT_EQ(build().status, 0);
  // The book path goes into the input without shell quotes, because the engine reads this line
  // itself.
  const std::string input = dir_.write("input.txt",
                                       "ucci\n"
                                       "setoption bookfiles " +
                                           book_ +
                                           "\n"
                                           "position startpos moves h2e2 h9g7\n"
                                           "go depth 8\n");
  // The time limit keeps an engine that does not end from hanging the test run.
  const CommandResult engine = RunCommand("timeout 60 " + ShellQuoted(ZEM_BINARY) + " < " + ShellQuoted(input));
  // h0g2, with weight 2, is the only book move here, so the random choice cannot change the
  // answer. Depth 0 in place of the requested 8 shows that it came from the book.
  EXPECT_NE(engine.output.find("info depth 0 score 2 pv h0g2\n"), std::string::npos) << engine.output;
  EXPECT_NE(engine.output.find("bestmove h0g2"), std::string::npos) << engine.output;
}

}  // namespace
}  // namespace zem
