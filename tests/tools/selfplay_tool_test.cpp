/*
 * Runs the selfplay sub-command with shell-quoted words and judges it by its exit status, its
 * printed text and the bytes of the files it writes. A game run writes 32-byte records, and
 * --stats reads them back, so several tests play a few small games first and then compare the
 * counts with the file's length. Status 1 stands for a file that can't be opened or written,
 * status 2 for words or an existing file the tool refuses. Fixed seeds and node limits make runs
 * repeatable, which lets whole files be compared byte for byte.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/book/temp_dir.h"
#include "tests/command_run.h"

namespace {

using zem::testing::CommandRun;
using zem::testing::RunCommand;
using zem::testing::RunZemtool;
using zem::testing::ShellQuoted;

using zem::testing::FileContents;

TEST(SelfPlayTool, TheSameSeedWritesTheSameFileWithOneOrSeveralThreads) {
  zem::testing::TempDir dir;
  const std::string one = dir.file("one.bin");
  const std::string four = dir.file("four.bin");
  const CommandRun a = RunZemtool("selfplay --nodes 1000 --games 4 --seed 5 --threads 1 --out " + ShellQuoted(one));
  const CommandRun b = RunZemtool("selfplay --nodes 1000 --games 4 --seed 5 --threads 4 --out " + ShellQuoted(four));
  ASSERT_EQ(a.status, 0) << a.output;
  ASSERT_EQ(b.status, 0) << b.output;
  EXPECT_NE(a.output.find("games 4  positions "), std::string::npos) << a.output;
  EXPECT_NE(a.output.find("positions/s"), std::string::npos) << a.output;
  const std::string bytes = FileContents(one);
  ASSERT_FALSE(bytes.empty());
  // A length that is a multiple of 32 means that no record was written in part.
  EXPECT_EQ(bytes.size() % 32, 0u);
  // Equal bytes cover the order as well as the content: games that several workers finish out of
  // turn still have to reach the file in the order one worker gives.
  EXPECT_EQ(bytes, FileContents(four));

  const CommandRun stats = RunZemtool("selfplay --stats " + ShellQuoted(one));
  ASSERT_EQ(stats.status, 0) << stats.output;
  // The blank after the number ends it: 384 bytes are 12 records, and "records 12 " doesn't match
  // "records 120 ".
  EXPECT_NE(stats.output.find("records " + std::to_string(bytes.size() / 32) + " "), std::string::npos) << stats.output;
  EXPECT_NE(stats.output.find("invalid 0"), std::string::npos) << stats.output;
  EXPECT_NE(stats.output.find("score histogram"), std::string::npos) << stats.output;
  // Several files count together.
  const CommandRun both = RunZemtool("selfplay --stats " + ShellQuoted(one) + " " + ShellQuoted(four));
  ASSERT_EQ(both.status, 0) << both.output;
  // The two files were found equal above, so the total is twice the count of one.
  EXPECT_NE(both.output.find("records " + std::to_string(2 * bytes.size() / 32) + " "), std::string::npos)
      << both.output;
}

TEST(SelfPlayTool, AFullDiskOrAnUnwritablePathFailsWithTheReason) {
  // On Linux /dev/full opens normally and fails each write with "No space left on device", so this
  // run gets past the opening and fails in the writing.
  const CommandRun full = RunZemtool("selfplay --nodes 500 --games 2 --threads 2 --out /dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.output.find("cannot write /dev/full: No space left on device"), std::string::npos) << full.output;
  zem::testing::TempDir dir;
  // The parent directories don't exist, so here the opening itself fails, and the tool is expected
  // not to create them.
  const std::string missing = dir.file("no/such/dir.bin");
  const CommandRun unwritable = RunZemtool("selfplay --nodes 500 --games 1 --out " + ShellQuoted(missing));
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.output.find("cannot open " + missing), std::string::npos) << unwritable.output;
  const CommandRun badStats = RunZemtool("selfplay --stats " + ShellQuoted(missing));
  EXPECT_EQ(badStats.status, 1);
  EXPECT_NE(badStats.output.find("cannot open"), std::string::npos) << badStats.output;
}

// A file given by mistake (a README, a network) is refused with status 2 and left byte for byte.
TEST(SelfPlayTool, AFileThatIsNotARecordFileIsRefusedUntouched) {
  zem::testing::TempDir dir;
  const std::string readme = dir.file("README.md");
  const std::string network = dir.file("zem.nnue");
  // Copies are given to the tool, so that a failing check can't damage the source tree's own
  // files.
  std::filesystem::copy_file(std::string(ZEM_SOURCE_DIR) + "/README.md", readme);
  std::filesystem::copy_file(std::string(ZEM_SOURCE_DIR) + "/data/zem.nnue", network);
  for (const std::string& path : {readme, network}) {
    const std::string before = FileContents(path);
    const CommandRun run = RunZemtool("selfplay --nodes 300 --games 1 --threads 1 --out " + ShellQuoted(path));
    // Status 2, as for a wrong argument, and not the 1 of a failed write: the run is refused for
    // what it was given.
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find(path + " is not a record file"), std::string::npos) << run.output;
    EXPECT_EQ(FileContents(path), before) << path;
  }
}

// --stats counts games as well as records, says how to go on with the run, and reads the whole
// records of a file a killed run left with part of a record at its end.
TEST(SelfPlayTool, StatsCountGamesAndReadAFileEndingInPartOfARecord) {
  zem::testing::TempDir dir;
  const std::string path = dir.file("games.bin");
  // The number of games is left out, because the two runs below share these words and differ in
  // it.
  const std::string play = "selfplay --nodes 300 --threads 2 --seed 9 --out " + ShellQuoted(path);
  ASSERT_EQ(RunZemtool(play + " --games 3").status, 0);
  // Games 3 and 4 go into the same file after the first three. The 5 games counted below show that
  // a second run appends and doesn't start the file afresh.
  ASSERT_EQ(RunZemtool(play + " --games 2 --first-game 3").status, 0);
  // Taken before the stray bytes are added, so that whole / 32 is the number of complete records.
  const std::size_t whole = FileContents(path).size();
  {
    // Append mode keeps the records, and the end of the block closes the stream, which puts the
    // bytes in the file before the tool reads it.
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write("\x01\x02\x03\x04\x05", 5);
  }
  const CommandRun stats = RunZemtool("selfplay --stats " + ShellQuoted(path));
  ASSERT_EQ(stats.status, 0) << stats.output;
  EXPECT_NE(stats.output.find("records " + std::to_string(whole / 32) + " "), std::string::npos) << stats.output;
  EXPECT_NE(stats.output.find("games 5\n"), std::string::npos) << stats.output;
  // The tool prints F as a letter for the run's first game: five games are F to F+4, so the next
  // run starts at F+5.
  EXPECT_NE(stats.output.find("last game F+4 (of a run begun at --first-game F): go on with --first-game F+5"),
            std::string::npos)
      << stats.output;
  EXPECT_NE(stats.output.find("left over 5 bytes after the last whole record"), std::string::npos) << stats.output;
  // The same file twice doubles each figure: 2 * 5 games, and 5 + 5 bytes left over. The tail of
  // the first must not shift the records read from the second.
  const CommandRun both = RunZemtool("selfplay --stats " + ShellQuoted(path) + " " + ShellQuoted(path));
  ASSERT_EQ(both.status, 0) << both.output;
  EXPECT_NE(both.output.find("files 2\n"), std::string::npos) << both.output;
  EXPECT_NE(both.output.find("games 10\n"), std::string::npos) << both.output;
  EXPECT_NE(both.output.find("left over 10 bytes after the last whole record in 2 files"), std::string::npos)
      << both.output;
}

// Under a file-size limit the write that meets it fails like one on a full disk: the game it
// belonged to is cut back, and the file holds the whole games before it.
TEST(SelfPlayTool, AFileSizeLimitKeepsOnlyWholeGames) {
  zem::testing::TempDir dir;
  const std::string whole = dir.file("whole.bin");
  const std::string limited = dir.file("limited.bin");
  // The leading space is needed where these words are joined directly to the quoted binary.
  const std::string play = " selfplay --nodes 300 --games 8 --threads 2 --seed 4 --out ";
  ASSERT_EQ(RunZemtool(play + ShellQuoted(whole)).status, 0);
  // The limit has to be set in the shell that starts the tool, hence RunCommand. Where that shell
  // counts 512-byte blocks, 16 of them are 8192 bytes, room for 256 records. A write past the
  // limit raises SIGXFSZ, which by default ends the process, so the status and message checked
  // below also show that the tool outlives it.
  const CommandRun cut = RunCommand("ulimit -f 16; " + ShellQuoted(ZEMTOOL_BINARY) + play + ShellQuoted(limited));
  const std::string all = FileContents(whole);
  const std::string kept = FileContents(limited);
  // An ASSERT, since the ply check below reads the record after the last kept one and needs the
  // whole file to be longer.
  ASSERT_LT(kept.size(), all.size()) << "the limit did not cut the run";
  EXPECT_EQ(cut.status, 1) << cut.output;
  EXPECT_NE(cut.output.find("File too large"), std::string::npos) << cut.output;
  EXPECT_NE(cut.output.find("are kept whole"), std::string::npos) << cut.output;
  ASSERT_EQ(kept.size() % 32, 0u);
  EXPECT_EQ(all.compare(0, kept.size(), kept), 0) << "the kept records are not those of the run";
  // The next record of the whole run starts a game: its ply is not above the last kept one's.
  auto ply = [&](std::size_t record) {
    // The ply is the record's last two bytes, low byte first: 0x2c, 0x01 is 0x012c = 300. Without
    // the casts a byte of 0x80 or more could be negative and spoil the sum.
    return static_cast<unsigned char>(all[record * 32 + 30]) | static_cast<unsigned char>(all[record * 32 + 31]) << 8;
  };
  const std::size_t next = kept.size() / 32;
  // With no record kept, next - 1 would wrap around to a huge index.
  ASSERT_GT(next, 0u) << cut.output;
  EXPECT_LE(ply(next), ply(next - 1)) << "the file ends inside a game";
}

// N machines make one run's games with --shard K/N: the shards' files one after another are the
// file of the unsplit run, and --stats reads them as files or as their directory.
TEST(SelfPlayTool, ShardsOfARunConcatenateToTheUnsplitRun) {
  zem::testing::TempDir dir;
  // Seven games from number 10 are games 10 to 16, which three shards can't split evenly.
  const std::string run = " selfplay --nodes 300 --games 7 --seed 6 --first-game 10 --out ";
  const std::string whole = dir.file("whole.bin");
  ASSERT_EQ(RunZemtool(run + ShellQuoted(whole) + " --threads 3").status, 0);
  // The shards get a directory of their own because --stats is given the whole directory later and
  // has to find exactly three files there.
  std::filesystem::create_directory(dir.file("shards"));
  std::string merged;
  std::string files;
  for (int k = 1; k <= 3; ++k) {
    const std::string shard = dir.file("shards/shard-" + std::to_string(k) + ".bin");
    const CommandRun played = RunZemtool(run + ShellQuoted(shard) + " --threads 2 --shard " + std::to_string(k) + "/3");
    ASSERT_EQ(played.status, 0) << played.output;
    // Joined in the order of k, the order in which the shards' games follow one another in the
    // unsplit run.
    merged += FileContents(shard);
    files += " " + ShellQuoted(shard);
  }
  // This run is played for the range it prints: the first of three shards takes two of the seven
  // games, 10 and 11.
  EXPECT_NE(RunZemtool(run + ShellQuoted(dir.file("x.bin")) + " --shard 1/3").output.find("shard 1/3: games 10..11"),
            std::string::npos);
  ASSERT_FALSE(merged.empty());
  EXPECT_EQ(merged, FileContents(whole));
  const CommandRun all = RunZemtool("selfplay --stats " + ShellQuoted(whole));
  const CommandRun folder = RunZemtool("selfplay --stats " + ShellQuoted(dir.file("shards")));
  const CommandRun several = RunZemtool("selfplay --stats" + files);
  ASSERT_EQ(folder.status, 0) << folder.output;
  ASSERT_EQ(several.status, 0) << several.output;
  EXPECT_NE(all.output.find("games 7\n"), std::string::npos) << all.output;
  for (const CommandRun* split : {&folder, &several}) {
    EXPECT_NE(split->output.find("files 3\n"), std::string::npos) << split->output;
    EXPECT_NE(split->output.find("games 7\n"), std::string::npos) << split->output;
    // The first line of the unsplit run's statistics has to turn up whole in the split ones, so
    // all the figures on it are compared, not only the record count.
    const std::string records = all.output.substr(0, all.output.find('\n'));
    EXPECT_NE(split->output.find(records + "\n"), std::string::npos) << split->output;
  }
  // In turn: K below 1, K above N, no N at all, and eight shards for seven games.
  for (const char* bad : {"--shard 0/3", "--shard 4/3", "--shard 3", "--shard 1/8"}) {
    const CommandRun refused = RunZemtool(run + "y.bin " + bad);
    EXPECT_EQ(refused.status, 2) << bad;
    EXPECT_NE(refused.output.find("--shard"), std::string::npos) << refused.output;
  }
  // The name is relative to the working directory. A refused run must not have created its output,
  // so the words have to be checked before the file is opened.
  EXPECT_FALSE(std::filesystem::exists("y.bin"));
}

TEST(SelfPlayTool, RejectsBadArguments) {
  // The lists cover a missing output or limit, two limits at once, values out of range, options
  // that lack their value, unknown words, and --stats without a file or mixed with a playing
  // option.
  for (const char* arguments :
       {"selfplay", "selfplay --nodes 100", "selfplay --out x.bin", "selfplay --out x.bin --nodes 100 --depth 3",
        "selfplay --out x.bin --nodes 0", "selfplay --out x.bin --nodes -5", "selfplay --out x.bin --depth 99",
        "selfplay --out x.bin --nodes 100 --games 0", "selfplay --out x.bin --nodes 100 --threads 0",
        "selfplay --out x.bin --nodes 100 --threads 100000", "selfplay --out x.bin --nodes 100 --hash 0",
        "selfplay --out x.bin --nodes 100 --seed", "selfplay --out x.bin --nodes 100 --colour red",
        "selfplay --out x.bin --nodes 100 --knowledge huge", "selfplay --out x.bin --nodes 100 --evalfile",
        "selfplay --stats", "selfplay --games 3 --stats a.bin"}) {
    EXPECT_EQ(RunZemtool(arguments).status, 2) << arguments;
  }
  // One check after the loop is enough, as x.bin is the only output the lists name.
  EXPECT_FALSE(std::filesystem::exists("x.bin"));
}

}  // namespace
