/*
 * Checks the record file's writer and reader against each other on real files in a temporary
 * directory. RecordWriter opens a path, keeps what is there and appends; ReadRecordFile then loads
 * the whole file for comparison. Both report failure through a returned string, empty on success,
 * while Open's note carries news that is not an error.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "selfplay/record_file.h"
#include "tests/book/temp_dir.h"

namespace zem::selfplay {
namespace {

using zem::testing::TempDir;

std::vector<PackedRecord> SomeRecords(int count, int salt) {
  std::vector<PackedRecord> records(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // The cast wraps modulo 256: with salt 1, record 4 byte 31 is 124 + 217 + 1 = 342, stored as
    // 86. The salt keeps two batches distinguishable, so appended records cannot pass for the
    // first ones.
    for (int b = 0; b < RecordBytes; ++b) records[static_cast<std::size_t>(i)].bytes[static_cast<std::size_t>(b)] = static_cast<u8>(i * 31 + b * 7 + salt);
  }
  return records;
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
    // An empty append succeeds and adds nothing, as the count of 5 after reopening confirms.
    ASSERT_EQ(writer.Append({}), "");
  }
  {
    RecordWriter writer;
    std::string note;
    ASSERT_EQ(writer.Open(path, note), "");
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
  // The file is 2 * 32 + 11 = 75 bytes; the reader refuses it whole instead of returning the two
  // good records.
  EXPECT_NE(ReadRecordFile(path, back).find("not a multiple of 32"), std::string::npos);
  RecordWriter writer;
  std::string note;
  ASSERT_EQ(writer.Open(path, note), "");
  EXPECT_NE(note.find("11 bytes"), std::string::npos) << note;
  // Measured while the writer is still open, so the cut has to happen in Open itself.
  EXPECT_EQ(std::filesystem::file_size(path), 2u * RecordBytes);
  ASSERT_EQ(ReadRecordFile(path, back), "");
  EXPECT_EQ(back, records);
}

TEST(RecordFile, AFullDiskOrAnUnwritablePathIsAnErrorNamingTheFile) {
  {
    RecordWriter writer;
    std::string note;
    // On Linux this device opens normally and fails each write with ENOSPC, so Append must report
    // the error itself, not leave it in a buffer until closing.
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
  EXPECT_NE(ReadRecordFile(dir.file("absent.bin"), back).find("cannot open"), std::string::npos);
}

}  // namespace
}  // namespace zem::selfplay
