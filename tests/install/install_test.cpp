// "cmake --install" lays out the GNU tree, and the installed engine finds its book from any
// working directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/install/installation.h"

namespace zem::testing {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode so that the bytes are compared as they are. A file that cannot be opened
// gives an empty string, and two missing files would compare equal. That is why the book is first
// checked not to be empty.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(InstallTest, TheInstallationHoldsTheProgramsTheBookAndTheReadme) {
  const Installation installation;
  ASSERT_TRUE(installation.Installed()) << installation.Log();
  for (const char* program : {"bin/zem", "bin/zemtool"}) {
    EXPECT_EQ(::access(installation.Path(program).c_str(), X_OK), 0) << program;
  }
  const std::string book = FileBytes(installation.Path("share/zem/zem.DAT"));
  EXPECT_FALSE(book.empty());
  EXPECT_EQ(book, FileBytes(std::string(ZEM_BUILD_DIR) + "/zem.DAT"));
  EXPECT_EQ(FileBytes(installation.Path("share/doc/zem/README.md")),
            FileBytes(std::string(ZEM_SOURCE_DIR) + "/README.md"));
}

// The places of a book for the installed engine started in an empty working directory.
enum class Place { WorkingDirectory, BesideTheEngine, Installed };

// One arrangement of book files and the path the engine must then announce. If no book exists,
// that path is the one in the working directory.
struct BookCase {
  const char* name;
  std::vector<Place> oneMoveBooks;  // a book whose only move is i0i1 at the start
  bool keepInstalledBook;
  bool directoryNamedLikeTheBook;  // a directory zem.DAT in the working directory
  Place announced;                 // where the announced book is
};

// The order shown by the cases is working directory, beside the engine, installed. The second case
// fills all three places and the third only the last two, so each step of the order is decided at
// least once.
TEST(InstallTest, TheInstalledEngineTakesTheFirstBookFound) {
  const BookCase cases[] = {
      {"the installed book", {}, true, false, Place::Installed},
      {"a book in the working directory wins",
       {Place::WorkingDirectory, Place::BesideTheEngine},
       true,
       false,
       Place::WorkingDirectory},
      {"a book beside the engine comes before the installed one",
       {Place::BesideTheEngine},
       true,
       false,
       Place::BesideTheEngine},
      {"a directory is no book", {}, true, true, Place::Installed},
      {"no book anywhere", {}, false, false, Place::WorkingDirectory},
  };
  for (const BookCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh installation for each case, because the cases add books to it or remove its own,
    // which would otherwise carry over to the next.
    const Installation installation;
    ASSERT_TRUE(installation.Installed()) << installation.Log();
    const TempDir workDirectory;
    // The announced path is compared as text, so symbolic links in the temporary directory's path
    // must be resolved first.
    const std::string work = e2e::CanonicalDirectory(workDirectory.file(""));
    const std::string lineFile = workDirectory.write("line.txt", "i0i1\n");
    const std::string oneMoveBook = workDirectory.file("one.DAT");
    // A book with i0i1 as its only move can be told from the shipped one by the engine's reply,
    // not just by the announced path.
    ASSERT_EQ(RunZemtool("book build " + ShellQuoted(oneMoveBook) + " " + ShellQuoted(lineFile)).status, 0);
    const auto bookAt = [&](Place place) {
      return place == Place::WorkingDirectory  ? work + "/zem.DAT"
             : place == Place::BesideTheEngine ? installation.Path("bin/zem.DAT")
                                               : installation.Path("share/zem/zem.DAT");
    };
    // copy_file throws if the target exists. No case lists Installed here, where the shipped book
    // already lies.
    for (Place place : c.oneMoveBooks) fs::copy_file(oneMoveBook, bookAt(place));
    if (!c.keepInstalledBook) fs::remove(bookAt(Place::Installed));
    // The name matches but it is no file, so the engine must pass over it and go on to the
    // installed book.
    if (c.directoryNamedLikeTheBook) fs::create_directory(work + "/zem.DAT");

    const auto answer = AskForAnOpeningMove(installation.Path("bin/zem"), work);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->bookfiles, bookAt(c.announced));

    const std::vector<std::string> bookLines = BookLines(answer->reply);
    // The reply was read up to the "bestmove" line, so that line is its last.
    const std::string& bestmove = answer->reply.back();
    if (!c.oneMoveBooks.empty()) {
      ASSERT_EQ(bookLines.size(), 1u);
      EXPECT_TRUE(bookLines[0].ends_with(" pv i0i1")) << bookLines[0];
      EXPECT_EQ(bestmove, "bestmove i0i1");
    } else if (c.keepInstalledBook) {
      // The shipped book's moves are printed, and the move played is one of them.
      EXPECT_GT(bookLines.size(), 1u);
      // "bestmove i0i1" without its first 9 characters leaves "i0i1", which is then looked for at
      // the end of the book lines.
      const std::string move = bestmove.substr(std::string("bestmove ").size());
      EXPECT_NE(std::find_if(bookLines.begin(), bookLines.end(),
                             [&](const std::string& line) { return line.ends_with(" pv " + move); }),
                bookLines.end())
          << bestmove;
    } else {
      // No book: a search, as its deepening lines show.
      EXPECT_TRUE(bookLines.empty());
      EXPECT_NE(std::find_if(answer->reply.begin(), answer->reply.end(),
                             [](const std::string& line) { return line.rfind("info depth 4 ", 0) == 0; }),
                answer->reply.end());
      // The searched move is not fixed, so only the length is checked: 13 characters, "bestmove "
      // and a move of four.
      EXPECT_EQ(bestmove.size(), std::string("bestmove h2e2").size()) << bestmove;
    }
  }
}

}  // namespace
}  // namespace zem::testing
