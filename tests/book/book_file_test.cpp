/*
 * Tests the book file from its bytes up: the encoding of one record, the sorted writing of a whole
 * file, the search for the first record of a key, and the opening of unusual paths. Some files are
 * written through writeBookFile, others as raw bytes, so that reading and searching are tested
 * apart from the writer. A book that cannot be opened has no records, and a search in it gives -1.
 */
#include "book/book_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "book/book_record.h"
#include "tests/book/book_fixtures.h"
#include "tests/book/temp_dir.h"

namespace zem {
namespace {

using testing::recordBytes;

// Every byte differs, so a swapped byte or field would show. The key takes eight bytes, move and
// weight two each, and the last four stay zero.
TEST(BookRecordLayout, SixteenLittleEndianBytesWithZeroReserve) {
  const BookRecordBytes bytes = encodeBookRecord({0x0102030405060708ULL, 0xA1B2, 0xC3D4});
  const BookRecordBytes expected = {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0xB2, 0xA1, 0xD4, 0xC3, 0, 0, 0, 0};
  EXPECT_EQ(bytes, expected);
  const BookRecord back = decodeBookRecord(bytes.data());
  EXPECT_EQ(back.positionKey, 0x0102030405060708ULL);
  EXPECT_EQ(back.move, 0xA1B2);
  EXPECT_EQ(back.weight, 0xC3D4);
}

// Compared as signed numbers, the two keys with the top bit set would sort before 5. The two
// records of key 5 are given in falling move order and must come out rising.
TEST(BookFileWrite, SortsByUnsignedKeyWithEqualKeysAdjacent) {
  testing::TempDir dir;
  const std::string path = dir.file("sorted.dat");
  std::string error;
  ASSERT_TRUE(
      writeBookFile(path, {{0xFFFFFFFFFFFFFFFFULL, 1, 1}, {5, 2, 1}, {0x8000000000000000ULL, 3, 1}, {5, 1, 1}}, &error))
      << error;
  BookFile file(path);
  ASSERT_TRUE(file.isOpen());
  ASSERT_EQ(file.recordCount(), 4);
  std::vector<u64> keys;
  std::vector<u16> moves;
  for (i64 i = 0; i < 4; ++i) {
    BookRecord record;
    ASSERT_TRUE(file.readRecord(i, &record));
    keys.push_back(record.positionKey);
    moves.push_back(record.move);
  }
  EXPECT_EQ(keys, (std::vector<u64>{5, 5, 0x8000000000000000ULL, 0xFFFFFFFFFFFFFFFFULL}));
  EXPECT_EQ(moves, (std::vector<u16>{1, 2, 3, 1}));
  BookRecord outside;
  EXPECT_FALSE(file.readRecord(4, &outside));
  EXPECT_FALSE(file.readRecord(-1, &outside));
}

TEST(BookFileWrite, FailureLeavesNoFileBehind) {
  testing::TempDir dir;
  std::string error;
  EXPECT_FALSE(writeBookFile(dir.file("missing/dir/book.dat"), {{1, 2, 3}}, &error));
  EXPECT_FALSE(error.empty());
}

TEST(FindFirstRecord, FindsWholeRunsAtEitherEndAndMissesAbsentKeys) {
  testing::TempDir dir;
  // The search relies on sorted records and recordBytes keeps the given order, so they are listed
  // sorted. Key 10 fills indexes 0 to 6, keys 11 to 39 fill 7 to 35, and key 50 starts at 36; key
  // 20 is thus at 7 + 9 = 16.
  std::vector<BookRecord> records;
  for (int i = 0; i < 7; ++i) records.push_back({10, static_cast<u16>(i), 1});
  for (u64 key = 11; key < 40; ++key) records.push_back({key, 1, 1});
  for (int i = 0; i < 9; ++i) records.push_back({50, static_cast<u16>(i), 1});
  const std::string path = dir.write("runs.dat", recordBytes(records));
  BookFile file(path);
  EXPECT_EQ(findFirstRecord(file, 10), 0);
  EXPECT_EQ(findFirstRecord(file, 20), 16);
  EXPECT_EQ(findFirstRecord(file, 50), 7 + 29);
  // Below the first key, in the gap between 39 and 50, and above the last key.
  EXPECT_EQ(findFirstRecord(file, 9), -1);
  EXPECT_EQ(findFirstRecord(file, 45), -1);
  EXPECT_EQ(findFirstRecord(file, 51), -1);
}

TEST(BookFileOpen, DamagedOrStrangePathsGiveAnEmptyOrClosedBook) {
  testing::TempDir dir;
  const std::string fifo = dir.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    bool open;
    i64 records;
  } cases[] = {
      {dir.file("missing.dat"), false, 0},
      {dir.file(""), false, 0},  // the directory itself
      {fifo, false, 0},          // would block a reader waiting for a writer
      {"/dev/zero", false, 0},
      {dir.write("empty.dat", ""), true, 0},
      {dir.write("short.dat", std::string(15, 'x')), true, 0},
      {dir.write("partial.dat", std::string(16 * 3 + 7, 'x')), true, 3},
  };
  for (const auto& c : cases) {
    BookFile file(c.path);
    EXPECT_EQ(file.isOpen(), c.open) << c.path;
    EXPECT_EQ(file.recordCount(), c.records) << c.path;
    // The letter x is byte 0x78, so every whole record has this key and the first match is index
    // 0. Left-over bytes make no record: 55 bytes hold three.
    EXPECT_EQ(findFirstRecord(file, 0x7878787878787878ULL), c.records > 0 ? 0 : -1) << c.path;
  }
}

// Whether a file that its reader may not write to still opens as a book. Root may write to any
// file, so as root the check runs in a child that has given up its rights.
bool opensAsReadOnlyReader(const std::string& path) {
  if (::geteuid() != 0) return findFirstRecord(BookFile(path), 42) == 0;
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first, because after setuid the process no longer has the right to change it.
    // _exit skips the exit handlers and buffered output inherited from the test process; status 2
    // counts as a failure too.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(findFirstRecord(BookFile(path), 42) == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(BookFileOpen, ReadOnlyFileIsRead) {
  testing::TempDir dir;
  const std::string path = dir.write("readonly.dat", recordBytes({{42, 7, 9}}));
  // The child reads under another user id, so it must be able to pass through the directory as
  // well as read the file.
  ASSERT_EQ(::chmod(dir.file("").c_str(), 0755), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_TRUE(opensAsReadOnlyReader(path));
}

}  // namespace
}  // namespace zem
