// The book probe of the driver: a playable book move is answered at once, others are searched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book/book_record.h"
#include "tests/book/temp_dir.h"
#include "tests/search/driver_test_engine.h"

namespace zem::testing {
namespace {

using Lines = std::vector<std::string>;

class DriverBook : public ::testing::Test {
 protected:
  // A book offering the move in the position the engine holds now.
  void WriteBook(DriverEngine& d, const char* move, u16 weight) {
    std::vector<BookRecord> records = {{d.engine->thread.position.key, textToMove(std::string_view(move)), weight}};
    std::string error;
    ASSERT_TRUE(writeBookFile(bookPath, records, &error)) << error;
    d.engine->shared.settings.useBook = true;
    d.engine->shared.settings.bookPath = MxStringW::FromAscii(bookPath.c_str());
  }

  TempDir directory;
  std::string bookPath = directory.file("book.dat");
};

TEST_F(DriverBook, APlayableBookMoveIsAnsweredWithoutSearching) {
  DriverEngine d;
  d.Load(StartFen);
  WriteBook(d, "h2e2", 7);
  d.GoDepth(5);
  EXPECT_EQ(d.Lines(), (Lines{"info depth 0 score 7 pv h2e2", "bestmove h2e2"}));
  EXPECT_EQ(d.engine->thread.mainNodes, 0u);
  EXPECT_EQ(d.best, textToMove(std::string_view("h2e2")));
}

TEST_F(DriverBook, TheBookIsNotAskedWhenItIsSwitchedOff) {
  DriverEngine d;
  d.Load(StartFen);
  WriteBook(d, "h2e2", 7);
  d.engine->shared.settings.useBook = false;
  d.GoDepth(2);
  const Lines lines = d.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "info depth 0 score 7 pv h2e2"), 0);
  EXPECT_GT(d.engine->thread.mainNodes + d.engine->thread.quiescenceNodes, 0u);
}

// The controller bans moves under its repetition rules; a book must not play one of them.
TEST_F(DriverBook, ABannedBookMoveIsSearchedInstead) {
  DriverEngine d;
  d.Load(StartFen);
  WriteBook(d, "h2e2", 7);
  d.Ban({"h2e2"});
  d.GoDepth(2);
  const Lines lines = d.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back(), "bestmove h2e2");
  EXPECT_TRUE(StartsWith(lines.back(), "bestmove "));
}

// Black's knight going home would bring the start position back; the third time it has already
// stood there three times, and the book move is left to the search.
TEST_F(DriverBook, ABookMoveIntoAFourthRepetitionIsSearchedInstead) {
  const char* cycle[] = {"b0c2", "b9c7", "c2b0", "c7b9"};
  for (int cycles : {1, 2}) {
    DriverEngine d;
    std::vector<MxStringW> moves;
    for (int i = 0; i < 4 * cycles + 3; ++i) moves.push_back(MxStringW::FromAscii(cycle[i % 4]));
    SetPosition(d.engine->thread.position, MxStringW::FromAscii(std::string(StartFen).c_str()), moves);
    WriteBook(d, "c7b9", 3);
    d.GoDepth(1);
    const Lines lines = d.Lines();
    const bool answeredFromBook = lines == Lines{"info depth 0 score 3 pv c7b9", "bestmove c7b9"};
    EXPECT_EQ(answeredFromBook, cycles == 1) << cycles;
  }
}

TEST_F(DriverBook, AMissingBookIsSearched) {
  DriverEngine d;
  d.Load(StartFen);
  d.engine->shared.settings.useBook = true;
  d.engine->shared.settings.bookPath = MxStringW::FromAscii(directory.file("none.dat").c_str());
  d.GoDepth(2);
  EXPECT_GT(d.engine->thread.mainNodes + d.engine->thread.quiescenceNodes, 0u);
  EXPECT_TRUE(StartsWith(d.Lines().back(), "bestmove "));
}

}  // namespace
}  // namespace zem::testing
