/*
 * Checks how the default book's path follows from the program's path and the working directory.
 * Tables cover the pure path rules, BookPathFor for the first choice and BookPathCandidates for
 * the ordered list. FindBookPath is then tried on real files in a temporary directory, and
 * DefaultBookPath on the running test program. FindBookPath takes the first candidate that is a
 * readable file and falls back to the first path when there is none.
 */
#include "protocol/program_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/book/temp_dir.h"

namespace zem {
namespace {

// Just the last extension of the file name is replaced: /opt/zem.test.bin gives zem.test.DAT,
// while the dot in /opt/v1.2/zem belongs to a directory and cuts nothing.
TEST(ProgramFilesTest, DefaultBookPathRule) {
  struct Case {
    const char* executable;
    const char* directory;
    const char* path;
  };
  const Case cases[] = {
      {"/c/e/engine.exe", "/w", "/w/engine.DAT"},
      {"/c/e/engine.exe", "/w/", "/w/engine.DAT"},
      {"/opt/bin/zem", "/home/u/my.games", "/home/u/my.games/zem.DAT"},  // no dot in the name
      {"/opt/v1.2/zem", "/w", "/w/zem.DAT"},
      {"/opt/zem.test.bin", "/w", "/w/zem.test.DAT"},
      {"/opt/zem", "", "/zem.DAT"},
      {"", "/w", "/w/.DAT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BookPathFor(MxStringW::FromAscii(c.executable), MxStringW::FromAscii(c.directory)).ToUtf8(), c.path)
        << c.executable << " in " << c.directory;
  }
}

// The order is the working directory, the program's own directory, then share/zem next to that
// directory: /opt/v1.2/bin leads to /opt/v1.2/share/zem.
TEST(ProgramFilesTest, BookPathCandidatesInTheirOrder) {
  struct Case {
    const char* executable;
    const char* directory;
    std::vector<std::string> candidates;
  };
  const Case cases[] = {
      {"/usr/bin/zem", "/home/u", {"/home/u/zem.DAT", "/usr/bin/zem.DAT", "/usr/share/zem/zem.DAT"}},
      {"/opt/v1.2/bin/zem.bin", "/w/", {"/w/zem.DAT", "/opt/v1.2/bin/zem.DAT", "/opt/v1.2/share/zem/zem.DAT"}},
      {"/usr/games/zem", "/w", {"/w/zem.DAT", "/usr/games/zem.DAT", "/usr/share/zem/zem.DAT"}},
      {"/zem", "/w", {"/w/zem.DAT", "/zem.DAT", "/share/zem/zem.DAT"}},  // the root is its own parent
      {"", "/w", {"/w/.DAT"}},                                           // no executable path
  };
  for (const Case& c : cases) {
    std::vector<std::string> candidates;
    for (const MxStringW& path :
         BookPathCandidates(MxStringW::FromAscii(c.executable), MxStringW::FromAscii(c.directory))) {
      candidates.push_back(path.ToUtf8());
    }
    EXPECT_EQ(candidates, c.candidates) << c.executable << " in " << c.directory;
  }
}

TEST(ProgramFilesTest, TheFirstReadableBookIsTheDefault) {
  const testing::TempDir root;
  // create_directory makes one level at a time, so share has to come before share/zem.
  for (const char* directory : {"work", "bin", "share", "share/zem"}) {
    std::filesystem::create_directory(root.file(directory));
  }
  const MxStringW executable = MxStringW::FromAscii(root.file("bin/zem").c_str());  // need not exist
  const MxStringW work = MxStringW::FromAscii(root.file("work").c_str());
  // Looks again at each call. The books are added from the last candidate to the first, so each
  // new one has to win over those already there.
  const auto found = [&] { return FindBookPath(executable, work).ToUtf8(); };
  EXPECT_EQ(found(), root.file("work/zem.DAT"));  // none: the working-directory rule

  root.write("share/zem/zem.DAT", "");
  EXPECT_EQ(found(), root.file("share/zem/zem.DAT"));  // an empty file is a book that has no moves
  root.write("bin/zem.DAT", "");
  EXPECT_EQ(found(), root.file("bin/zem.DAT"));
  std::filesystem::create_directory(root.file("work/zem.DAT"));
  EXPECT_EQ(found(), root.file("bin/zem.DAT"));  // a directory is passed over
  // The directory has to go before a book can be written under the same name.
  std::filesystem::remove(root.file("work/zem.DAT"));
  root.write("work/zem.DAT", "");
  EXPECT_EQ(found(), root.file("work/zem.DAT"));

  if (::geteuid() != 0) {  // root reads any file
    // All three books exist here; without read permission the first is skipped and the second is
    // found.
    std::filesystem::permissions(root.file("work/zem.DAT"), std::filesystem::perms::none);
    EXPECT_EQ(found(), root.file("bin/zem.DAT"));
  }
}

TEST(ProgramFilesTest, TheDefaultBookPathUsesThisProcess) {
  const MxStringW exe = ExecutablePath();
  ASSERT_FALSE(exe.IsEmpty());
  const MxStringW name = exe.Mid(exe.ReverseFind(u'/') + 1);
  MxStringW expected = WorkingDirectory();
  expected.EnsureTrailingSeparator();
  expected.Append(name);  // test programs carry no extension
  expected.Append(u".DAT");
  EXPECT_EQ(DefaultBookPath(), expected);
}

}  // namespace
}  // namespace zem
