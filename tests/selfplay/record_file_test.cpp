/*
 * Runs the record writer and reader on real files in a temporary directory and on device paths.
 * Calls report failure through the returned string, empty for success, and Open also fills a note
 * when it has cut the file. A RecordWriter is opened first, which checks what the file holds, and
 * then appended to; ReadRecordFile reads the result back for comparison.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "selfplay/record_file.h"
#include "tests/book/temp_dir.h"

namespace zem::selfplay {
namespace {

using zem::testing::TempDir;

// Records of positions (the writer appends only to files whose records read as positions).
std::vector<PackedRecord> SomeRecords(int count, int salt) {
  TrainingPosition position;
  position.piece.fill(NoRecordPiece);
  position.piece[4] = 0;                                        // red king on e0
  position.piece[85] = 8;                                       // black king on e9
  // The chariot's square lies between 9 and 88, so small salts give different positions. A salt
  // with salt % 80 = 76 must not be used, as the chariot would replace the black king on 85; the
  // salts here, 1 to 6, give 10 to 15.
  position.piece[static_cast<std::size_t>(salt % 80 + 9)] = 4;  // a red chariot
  std::vector<PackedRecord> records;
  for (int i = 0; i < count; ++i) {
    position.ply = static_cast<u16>(i);
    // Ply and score differ from record to record, so a lost, repeated or swapped record shows up
    // in a comparison.
    position.score = static_cast<i16>(i * 31 + salt);
    records.push_back(Pack(position));
  }
  return records;
}

using zem::testing::FileContents;

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The length is given by the record count and not by a terminator, since packed records may hold
// zero bytes.
std::string BytesOf(const std::vector<PackedRecord>& records) {
  return {reinterpret_cast<const char*>(records.data()), records.size() * RecordBytes};
}

// Records are appended to a file of records only: text, a network or records followed by
// anything else are refused and left byte for byte; a partial record after whole ones is cut.
TEST(RecordFile, OnlyAFileOfRecordsIsAppendedTo) {
  TempDir dir;
  const std::string records = BytesOf(SomeRecords(3, 5));
  std::string text = "# ZEM\n\nA Xiangqi engine in C++20, driven over UCCI or UCI pipes.\n";
  while (text.size() < 300) text += text;
  std::string network = "ZEMN";
  for (int i = 0; network.size() < 2000; ++i) network += static_cast<char>(i * 37 + 11);
  // The content decides, not the length: records-then-text.bin has 96 + 64 = 160 bytes, exactly
  // five records long, and is refused. cut.bin has 96 + 4 bytes and passes because whole records
  // come before the remainder, while the two bytes of short.txt have none before them.
  const struct {
    const char* name;
    std::string bytes;
    bool appendable;
  } cases[] = {
      {"empty.bin", "", true},
      {"records.bin", records, true},
      {"cut.bin", records + records.substr(0, 4), true},
      {"readme.md", text, false},
      {"network.nnue", network, false},
      {"short.txt", "ab", false},
      {"records-then-text.bin", records + text.substr(0, 64), false},
  };
  for (const auto& c : cases) {
    const std::string path = dir.file(c.name);
    WriteBytes(path, c.bytes);
    EXPECT_EQ(RefusalToAppend(path).empty(), c.appendable) << c.name << ": " << RefusalToAppend(path);
    RecordWriter writer;
    std::string note;
    const std::string error = writer.Open(path, note);
    if (c.appendable) {
      EXPECT_EQ(error, "") << c.name;
      continue;
    }
    EXPECT_NE(error.find(path + " is not a record file"), std::string::npos) << error;
    EXPECT_NE(error.find("left as it is"), std::string::npos) << error;
    EXPECT_NE(writer.Append(SomeRecords(2, 6)), "") << "a refused file is not opened";
    // Compared after both Open and Append, so neither may have touched the refused file.
    EXPECT_EQ(FileContents(path), c.bytes) << c.name;
  }
  // Three good records of 32 bytes come first, so the first bad one starts at byte 96.
  EXPECT_NE(RefusalToAppend(dir.file("records-then-text.bin")).find("the record at byte 96 is no position"),
            std::string::npos)
      << RefusalToAppend(dir.file("records-then-text.bin"));
  EXPECT_EQ(RefusalToAppend(dir.file("absent.bin")), "");
  EXPECT_EQ(RefusalToAppend("/dev/null"), "");
}

TEST(RecordFile, RecordsReadBackAsWrittenAndAppendsAddToTheEnd) {
  TempDir dir;
  const std::string path = dir.file("data.bin");
  const std::vector<PackedRecord> first = SomeRecords(5, 1);
  const std::vector<PackedRecord> second = SomeRecords(3, 2);
  {
    RecordWriter writer;
    std::string note;
    ASSERT_EQ(writer.Open(path, note), "");
    EXPECT_EQ(note, "");
    ASSERT_EQ(writer.Append(first), "");
    ASSERT_EQ(writer.Append({}), "");
  }
  {
    RecordWriter writer;
    std::string note;
    ASSERT_EQ(writer.Open(path, note), "");
    // Counted from the file on opening, before this writer has added anything; the empty append
    // above must not have changed it.
    EXPECT_EQ(writer.RecordsInFile(), 5u);
    ASSERT_EQ(writer.Append(second), "");
    EXPECT_EQ(writer.RecordsInFile(), 8u);
  }
  std::vector<PackedRecord> back;
  ASSERT_EQ(ReadRecordFile(path, back), "");
  std::vector<PackedRecord> expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(back, expected);
}

// A run killed while writing leaves part of a record; the next run cuts it off and says so.
TEST(RecordFile, APartialRecordAtTheEndIsCutOffOnOpening) {
  TempDir dir;
  const std::string path = dir.file("data.bin");
  const std::vector<PackedRecord> records = SomeRecords(2, 3);
  {
    // Two whole records and the first 11 bytes of a third.
    const PackedRecord partial = SomeRecords(1, 4)[0];
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(records.data()), 2 * RecordBytes);
    out.write(reinterpret_cast<const char*>(partial.bytes.data()), 11);
  }
  std::vector<PackedRecord> back;
  // The reader refuses the 2 * 32 + 11 = 75 bytes instead of dropping the tail; opening for append
  // is what repairs the file.
  EXPECT_NE(ReadRecordFile(path, back).find("not a multiple of 32"), std::string::npos);
  RecordWriter writer;
  std::string note;
  ASSERT_EQ(writer.Open(path, note), "");
  EXPECT_NE(note.find("11 bytes"), std::string::npos) << note;
  // The writer is still open here, so the cut was made by Open and not left to the destructor.
  EXPECT_EQ(std::filesystem::file_size(path), 2u * RecordBytes);
  ASSERT_EQ(ReadRecordFile(path, back), "");
  EXPECT_EQ(back, records);
}

TEST(RecordFile, AFullDiskOrAnUnwritablePathIsAnErrorNamingTheFile) {
  {
    RecordWriter writer;
    std::string note;
    // On Linux /dev/full opens normally and fails writes for lack of space, so the error has to
    // come back from Append itself and not be lost in a buffer.
    ASSERT_EQ(writer.Open("/dev/full", note), "");
    const std::string error = writer.Append(SomeRecords(4, 4));
    EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
    EXPECT_NE(error.find("No space left"), std::string::npos) << error;
  }
  TempDir dir;
  for (const std::string& path : {dir.file("missing/data.bin"), dir.file("")}) {
    RecordWriter writer;
    std::string note;
    const std::string error = writer.Open(path, note);
    EXPECT_NE(error.find("cannot open " + path), std::string::npos) << error;
  }
  std::vector<PackedRecord> back;
  // An absent file is an error for the reader, though RefusalToAppend accepts one, since Open
  // creates it.
  EXPECT_NE(ReadRecordFile(dir.file("absent.bin"), back).find("cannot open"), std::string::npos);
}

}  // namespace
}  // namespace zem::selfplay
