// Linux's paths: one root, "/" as the separator, names resolved without the file system.
#include "support/system_paths.h"

#include <gtest/gtest.h>

namespace zem {
namespace {

MxStringW W(const char* ascii) { return MxStringW::FromAscii(ascii); }

TEST(SystemPathsTest, EnsureTrailingSeparator) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Trailing blanks go before the separator is added, so "/w  " gives "/w/", and an empty path
  // becomes the root.
  for (const Case c : {Case{"/w", "/w/"}, {"/w/", "/w/"}, {"", "/"}, {"/w  ", "/w/"}}) {
    MxStringW s = W(c.in);
    s.EnsureTrailingSeparator();
    EXPECT_EQ(s, W(c.out)) << c.in;
  }
}

TEST(SystemPathsTest, MakeFullPath) {
  struct Case {
    const char* in;
    const char* out;
    const char* file;  // nullptr: no file part
  };
  for (const Case c : {Case{"/a/b/c.exe", "/a/b/c.exe", "c.exe"},
                       {"/a//b/./c", "/a/b/c", "c"},
                       {"/a/b/../c", "/a/c", "c"},
                       {"/../x", "/x", "x"},
                       {"/a/b/", "/a/b/", nullptr},
                       {"/", "/", nullptr}}) {
    MxStringW s = W(c.in);
    // Receives the index where the file name starts: "/a/b/../c" becomes "/a/c" with index 3, and
    // the text from there is "c".
    i32 filePart = 0;
    ASSERT_TRUE(s.MakeFullPath(filePart)) << c.in;
    EXPECT_EQ(s, W(c.out)) << c.in;
    if (c.file == nullptr) {
      // A path ending in the separator names a directory and has no file part.
      EXPECT_EQ(filePart, MxStringW::NotFound) << c.in;
    } else {
      EXPECT_EQ(s.Mid(filePart), W(c.file)) << c.in;
    }
  }
  MxStringW relative(u"books/open.dat");
  i32 filePart = 0;
  ASSERT_TRUE(relative.MakeFullPath(filePart));
  EXPECT_EQ(relative.At(0), u'/');
  // The directory put in front depends on where the test runs, so just the tail is compared;
  // "/books/open.dat" is 15 characters long.
  EXPECT_EQ(relative.Mid(relative.Length() - 15), u"/books/open.dat");
  MxStringW empty;
  EXPECT_FALSE(empty.MakeFullPath(filePart));
}

}  // namespace
}  // namespace zem
