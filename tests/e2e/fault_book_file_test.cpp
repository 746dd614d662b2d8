// Damaged and strange book files given to the real engine: empty, cut in the middle of a record,
// unsorted, all 0xFF, read-only, a directory, a pipe, a path that does not exist, records with
// moves that cannot be played. The engine must never crash or hang on them: a book move it
// answers must be one the file offers, and otherwise it searches and answers a legal move.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "book/book_record.h"
#include "tests/book/book_fixtures.h"
#include "tests/book/temp_dir.h"
#include "tests/e2e/uci_game.h"

namespace zem::e2e {
namespace {

using Lines = std::vector<std::string>;

// Records for the start position (h2e2 weight 10, b2e2 weight 5) among records of other keys.
std::vector<BookRecord> StartRecords() {
  const u64 start = zem::testing::positionAfter("", {})->key;
  const u64 afterH2e2 = zem::testing::positionAfter("", {"h2e2"})->key;
  return {
      {start - 7, textToMove("a0a1"), 3}, {start, textToMove("h2e2"), 10},    {start, textToMove("b2e2"), 5},
      {afterH2e2, textToMove("h9g7"), 4}, {start + 9, textToMove("c3c4"), 2},
  };
}

std::string SortedBook() {
  std::vector<BookRecord> records = StartRecords();
  sortBookRecords(records);
  return zem::testing::recordBytes(records);
}

// Whether the engine answers from the file: it offers h2e2 or b2e2 for the start position, or
// nothing playable; of an unsorted file the search may find the records or not.
enum class BookUse { Answers, Silent, Either };

struct BookCase {
  const char* name;
  std::string path;
  BookUse use;
};

// The reply to "go" in the start position with the book at path; empty when none came.
Lines SearchWithBook(const std::string& path) {
  auto engine = StartedEngine();
  if (engine == nullptr) return {};
  engine->Send("setoption bookfiles " + path);
  engine->Send("setoption usebook on");
  engine->Send("position startpos");
  engine->Send("go depth 3");
  std::optional<Lines> lines = ReadSearch(*engine);
  engine->Send("isready");
  if (!lines || engine->ReadLine() != "readyok") return {};
  engine->Send("quit");
  if (engine->ReadLine() != "bye" || !engine->WaitForExit() || !engine->WaitForExit()->CleanExit()) return {};
  return *lines;
}

TEST(FaultBookFileTest, NoBookFileCrashesOrMisleadsTheEngine) {
  zem::testing::TempDir dir;
  const std::string sorted = SortedBook();
  std::string unsorted;
  {
    std::vector<BookRecord> records = StartRecords();
    sortBookRecords(records);
    std::reverse(records.begin(), records.end());
    unsorted = zem::testing::recordBytes(records);
  }
  const u64 start = zem::testing::positionAfter("", {})->key;
  const std::string unplayable = zem::testing::recordBytes({
      {start, 0, 9},
      {start, textToMove("h2h8"), 9},
      {start, textToMove("e0e2"), 9},
      {start, 0xFFFF, 9},
  });
  const std::string readOnly = dir.write("read_only.dat", sorted);
  ::chmod(readOnly.c_str(), 0444);
  const std::string fifo = dir.file("pipe.dat");
  ::mkfifo(fifo.c_str(), 0600);
  // 64 GB of zero records, without the disk space: a probe reads a few dozen of them.
  const std::string sparse = dir.write("sparse.dat", "");
  std::error_code sparseError;
  std::filesystem::resize_file(sparse, u64{64} << 30, sparseError);

  const BookCase cases[] = {
      {"sorted", dir.write("sorted.dat", sorted), BookUse::Answers},
      {"empty", dir.write("empty.dat", ""), BookUse::Silent},
      {"cut in the middle of its last record", dir.write("cut.dat", sorted.substr(0, sorted.size() - 9)),
       BookUse::Answers},
      {"shorter than a record", dir.write("short.dat", sorted.substr(0, 11)), BookUse::Silent},
      {"unsorted", dir.write("unsorted.dat", unsorted), BookUse::Either},
      {"all 0xFF", dir.write("ff.dat", std::string(4096, '\xFF')), BookUse::Silent},
      {"unplayable moves", dir.write("unplayable.dat", unplayable), BookUse::Silent},
      {"read-only", readOnly, BookUse::Answers},
      {"a directory", dir.file(""), BookUse::Silent},
      {"a named pipe without a writer", fifo, BookUse::Silent},
      {"missing", dir.file("missing.dat"), BookUse::Silent},
      {"64 GB of zeros", sparse, BookUse::Silent},
      {"missing directory", dir.file("no/such/dir/book.dat"), BookUse::Silent},
  };
  for (const BookCase& c : cases) {
    const Lines lines = SearchWithBook(c.path);
    ASSERT_FALSE(lines.empty()) << c.name << ": no answer, or the engine did not go on";
    const Lines words = SplitWords(lines.back());
    ASSERT_EQ(words.size(), 2u) << c.name << ": " << lines.back();
    EXPECT_TRUE(Referee().IsLegal(words[1])) << c.name << ": " << lines.back();
    const bool bookLines = std::any_of(lines.begin(), lines.end(),
                                       [](const std::string& line) { return HasPrefix(line, "info depth 0 score "); });
    if (c.use == BookUse::Answers) {
      EXPECT_TRUE(bookLines) << c.name;
      EXPECT_TRUE(words[1] == "h2e2" || words[1] == "b2e2") << c.name << ": " << lines.back();
    } else if (c.use == BookUse::Silent) {
      EXPECT_FALSE(bookLines) << c.name << ": a book line from a file that offers nothing";
    }
  }
}

// A hostile book: one run of four million records for the start position (64 MB), none of them
// playable but a few near the start and one at the very end. The probe must not read the run
// through: it answers from the first records at once, and the engine stays responsive.
TEST(FaultBookFileTest, AHugeRunOfOnePositionIsNotReadThrough) {
  zem::testing::TempDir dir;
  const u64 start = zem::testing::positionAfter("", {})->key;
  const std::string unplayable = zem::testing::recordBytes({{start, textToMove("e0e2"), 1}});
  std::string block;
  for (int i = 0; i < 4096; ++i) block += unplayable;
  const std::string path = dir.file("huge_run.dat");
  {
    std::ofstream out(path, std::ios::binary);
    out << zem::testing::recordBytes({{start, textToMove("b2e2"), 1}, {start, textToMove("h2e2"), 1}});
    for (int i = 0; i < 1024; ++i) out << block;
    out << zem::testing::recordBytes({{start, textToMove("c3c4"), 1}});
  }
  auto engine = StartedEngine();
  ASSERT_NE(engine, nullptr);
  engine->Send("setoption bookfiles " + path);
  engine->Send("position startpos");
  engine->Send("go depth 3");
  engine->Send("isready");
  const auto lines = ReadSearch(*engine);
  ASSERT_TRUE(lines.has_value()) << "no answer";
  EXPECT_EQ(*lines, (Lines{"info depth 0 score 1 pv b2e2", "info depth 0 score 1 pv h2e2", lines->back()}));
  const Lines words = SplitWords(lines->back());
  ASSERT_EQ(words.size(), 2u);
  EXPECT_TRUE(words[1] == "b2e2" || words[1] == "h2e2") << lines->back();
  EXPECT_EQ(engine->ReadLine(), "readyok");
}

}  // namespace
}  // namespace zem::e2e
