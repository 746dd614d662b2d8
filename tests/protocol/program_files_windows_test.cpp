// Windows's paths for the default book: drive letters, backslashes (a final slash too), UNC
// names, spaces and names outside ASCII, resolved by the system (GetFullPathNameW).
#include "protocol/program_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/read_only_file.h"
#include "support/system_paths.h"

namespace zem {
namespace {

std::u16string Units(const MxStringW& s) { return std::u16string(s.Text(), std::size_t(s.Length())); }

TEST(WindowsPathsTest, EnsureTrailingSeparatorMakesOneBackslash) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  };
  const Case cases[] = {
      {u"D:\\w", u"D:\\w\\"},       {u"D:\\w/", u"D:\\w\\"},
      {u"D:\\w\\", u"D:\\w\\"},     {u"", u"\\"},
      {u"D:\\w  ", u"D:\\w\\"},     {u"C:\\Program Files", u"C:\\Program Files\\"},
      {u"E:\\棋谱", u"E:\\棋谱\\"},
  };
  for (const Case& c : cases) {
    MxStringW path(c.in);
    path.EnsureTrailingSeparator();
    EXPECT_EQ(Units(path), c.out) << MxStringW(c.in);
  }
}

TEST(WindowsPathsTest, MakeFullPathResolvesDrivesSlashesAndDots) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
    const char16_t* file;  // nullptr: no file part
  };
  const Case cases[] = {
      {u"C:\\e\\engine.exe", u"C:\\e\\engine.exe", u"engine.exe"},
      {u"C:/e/engine.exe", u"C:\\e\\engine.exe", u"engine.exe"},
      {u"C:\\a\\b\\..\\.\\c.dat", u"C:\\a\\c.dat", u"c.dat"},
      {u"D:\\w\\", u"D:\\w\\", nullptr},
      {u"C:\\Program Files\\ZEM 0.3\\zem.exe", u"C:\\Program Files\\ZEM 0.3\\zem.exe", u"zem.exe"},
      {u"D:\\象棋\\引擎\\zem.exe", u"D:\\象棋\\引擎\\zem.exe", u"zem.exe"},
      {u"\\\\server\\share\\zem\\zem.exe", u"\\\\server\\share\\zem\\zem.exe", u"zem.exe"},
  };
  for (const Case& c : cases) {
    MxStringW path(c.in);
    i32 filePart = 0;
    ASSERT_TRUE(path.MakeFullPath(filePart)) << MxStringW(c.in);
    EXPECT_EQ(Units(path), c.out) << MxStringW(c.in);
    if (c.file == nullptr) {
      EXPECT_EQ(filePart, MxStringW::NotFound) << MxStringW(c.in);
    } else {
      EXPECT_EQ(Units(path.Mid(filePart)), c.file) << MxStringW(c.in);
    }
  }
  // A relative name is taken against the working directory, on its drive.
  MxStringW relative(u"books\\open.dat");
  i32 filePart = 0;
  ASSERT_TRUE(relative.MakeFullPath(filePart));
  MxStringW expected = MxWorkingDirectory();
  expected.EnsureTrailingSeparator();
  expected.Append(u"books\\open.dat");
  EXPECT_EQ(Units(relative), Units(expected));
}

TEST(WindowsPathsTest, DefaultBookPathRule) {
  struct Case {
    const char16_t* executable;
    const char16_t* directory;
    const char16_t* path;
  };
  const Case cases[] = {
      {u"C:\\e\\engine.exe", u"D:\\w", u"D:\\w\\engine.DAT"},
      {u"C:\\e\\engine.exe", u"D:\\w\\", u"D:\\w\\engine.DAT"},
      {u"C:\\e\\engine.exe", u"D:\\w/", u"D:\\w\\engine.DAT"},
      {u"C:\\e\\ENGINE.EXE", u"D:\\", u"D:\\ENGINE.DAT"},
      {u"C:\\v1.2\\zem.exe", u"D:\\w", u"D:\\w\\zem.DAT"},  // a dot in a directory stays
      {u"C:\\Program Files\\ZEM 0.3\\zem.exe", u"C:\\Users\\Li Wei\\Xiangqi Games",
       u"C:\\Users\\Li Wei\\Xiangqi Games\\zem.DAT"},
      {u"D:\\象棋\\引擎\\象棋引擎.exe", u"E:\\棋谱", u"E:\\棋谱\\象棋引擎.DAT"},
      {u"\\\\server\\share\\zem\\zem.exe", u"\\\\server\\share\\w", u"\\\\server\\share\\w\\zem.DAT"},
      {u"C:/e/zem.exe", u"D:\\w", u"D:\\w\\zem.DAT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Units(BookPathFor(MxStringW(c.executable), MxStringW(c.directory))), c.path)
        << MxStringW(c.executable) << " in " << MxStringW(c.directory);
  }
}

TEST(WindowsPathsTest, BookPathCandidatesInTheirOrder) {
  std::vector<std::u16string> candidates;
  for (const MxStringW& path :
       BookPathCandidates(MxStringW(u"C:\\Program Files\\ZEM\\bin\\zem.exe"), MxStringW(u"D:\\Games"))) {
    candidates.push_back(Units(path));
  }
  const std::vector<std::u16string> expected{u"D:\\Games\\zem.DAT", u"C:\\Program Files\\ZEM\\bin\\zem.DAT",
                                             u"C:\\Program Files\\ZEM\\share\\zem\\zem.DAT"};
  EXPECT_EQ(candidates, expected);
}

TEST(WindowsPathsTest, TheExecutablePathHasADriveAndTheProgramsName) {
  const std::u16string path = Units(MxExecutablePath());
  ASSERT_GE(path.size(), 3u);
  EXPECT_EQ(path.substr(1, 2), u":\\");
  EXPECT_EQ(path.substr(path.size() - 18), u"\\test_protocol.exe");
  EXPECT_FALSE(MxWorkingDirectory().IsEmpty());
}

// A book in a directory whose name has spaces and characters outside ASCII (and outside the ANSI
// code page) is found, seen as readable and opened, by its UTF-16 name and by its UTF-8 name.
TEST(WindowsPathsTest, ABookUnderANameOutsideAsciiIsFoundAndOpened) {
  const std::filesystem::path root = std::filesystem::temp_directory_path() / std::filesystem::path(u"zem 象棋 é test");
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / u"bin");
  std::filesystem::create_directories(root / u"work dir");
  {
    std::ofstream book(root / u"bin" / u"引擎.DAT", std::ios::binary);
    book << std::string(32, 'x');
  }
  const auto text = [](const std::filesystem::path& path) { return MxStringW(path.u16string().c_str()); };
  const MxStringW executable = text(root / u"bin" / u"引擎.exe");
  const MxStringW found = FindBookPath(executable, text(root / u"work dir"));
  EXPECT_EQ(Units(found), (root / u"bin" / u"引擎.DAT").u16string());
  EXPECT_TRUE(MxIsReadableFile(found));
  EXPECT_FALSE(MxIsReadableFile(text(root / u"bin")));  // a directory is no book

  {
    const MxReadOnlyFile file(found.ToUtf8());
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Size(), 32);
    char bytes[16] = {};
    EXPECT_TRUE(file.ReadAt(16, bytes, sizeof bytes));
    EXPECT_EQ(std::string(bytes, sizeof bytes), std::string(16, 'x'));
    EXPECT_FALSE(file.ReadAt(24, bytes, sizeof bytes));  // past the end
    EXPECT_FALSE(MxReadOnlyFile(text(root / u"bin").ToUtf8()).IsOpen());
  }
  // Once the file is closed: the directory of an open file cannot be removed on Windows.
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace zem
