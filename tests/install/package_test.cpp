// "cpack -G DEB" makes a Debian package of the installation; checked with dpkg-deb, without
// installing it (which would need root).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/install/installation.h"

namespace zem::testing {
namespace {

// "command -v" succeeds only if the shell finds the program. The name goes in unquoted, so it must
// be a plain word.
bool HasProgram(const std::string& name) { return RunCommand("command -v " + name).status == 0; }

// The package of this build, made in a directory of its own so that the build tree stays clean.
class Package {
 public:
  // cpack reads its configuration from the current directory, hence the cd into the build tree,
  // while -B sends the output to the temporary directory.
  Package()
      : run_(RunCommand("cd " + ShellQuoted(ZEM_BUILD_DIR) + " && " + ShellQuoted(ZEM_CPACK) + " -G DEB -B " +
                        ShellQuoted(directory_.file("")))) {
    // The file's name is not known beforehand, so it is found by its extension. If cpack fails, no
    // file turns up and File() stays empty, which the tests check first.
    for (const auto& entry : std::filesystem::directory_iterator(directory_.file(""))) {
      if (entry.path().extension() == ".deb") file_ = entry.path().string();
    }
  }
  const std::string& File() const { return file_; }
  const std::string& Log() const { return run_.output; }
  // Only names the place. The directory does not exist until dpkg-deb -x creates it.
  std::string Unpacked() const { return directory_.file("root"); }

 private:
  // Must stay declared before run_: members are initialized in this order, and the cpack command
  // already needs the directory's path.
  TempDir directory_;
  CommandRun run_;
  std::string file_;
};

// dpkg-deb ends its output with a newline, which is cut off so that callers can compare the value
// exactly.
std::string ControlField(const std::string& deb, const std::string& field) {
  std::string value = RunCommand("dpkg-deb -f " + ShellQuoted(deb) + " " + field).output;
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

// The version the engine names in its reply to "ucci".
std::string EngineVersion() {
  // An empty result stands for an engine that did not finish its handshake or named no version. It
  // differs from the package's version, so the comparison then fails.
  e2e::EngineProcess engine;
  engine.Send("ucci");
  const auto lines = engine.ReadUntil("ucciok");
  if (!lines) return {};
  for (const std::string& line : *lines) {
    if (line.rfind("id version ", 0) == 0) return line.substr(std::string("id version ").size());
  }
  return {};
}

TEST(PackageTest, TheDebianPackageHoldsTheInstallationAndItsMetadata) {
  if (!HasProgram("dpkg-deb")) GTEST_SKIP() << "dpkg-deb is not installed";
  const Package package;
  ASSERT_FALSE(package.File().empty()) << package.Log();
  // The macro is a string literal and joins with its neighbours. The closing underscore keeps a
  // longer version with the same beginning from matching.
  EXPECT_EQ(std::filesystem::path(package.File()).filename().string().rfind("zem_" ZEM_VERSION "_", 0), 0u)
      << package.File();

  EXPECT_EQ(ControlField(package.File(), "Package"), "zem");
  EXPECT_EQ(ControlField(package.File(), "Version"), ZEM_VERSION);
  // Compares the package with the running engine, which tells its version itself, so the two
  // cannot drift apart unnoticed.
  EXPECT_EQ(ControlField(package.File(), "Version"), EngineVersion());
  EXPECT_EQ(ControlField(package.File(), "Section"), "games");
  EXPECT_EQ(ControlField(package.File(), "Description").rfind("Xiangqi (Chinese chess) engine", 0), 0u);
  EXPECT_FALSE(ControlField(package.File(), "Maintainer").empty());
  const std::string depends = ControlField(package.File(), "Depends");
  for (const char* library : {"libc6", "libstdc++6"}) {
    EXPECT_NE(depends.find(library), std::string::npos) << depends;
  }
  if (HasProgram("dpkg-shlibdeps")) {
    // Computed from the binaries: with the versions they need.
    EXPECT_NE(depends.find("libc6 (>= "), std::string::npos) << depends;
  }

  // The file list: the installation under /usr, owned by root, and nothing else.
  std::istringstream listing(RunCommand("dpkg-deb -c " + ShellQuoted(package.File())).output);
  // Each line of the listing has six fields: mode, owner, size, date, time and path. Every entry
  // is checked for owner and place, but only regular files, whose mode starts with "-", are
  // collected. Directories start with "d".
  std::vector<std::string> files;
  for (std::string line; std::getline(listing, line);) {
    std::istringstream words(line);
    std::string mode, owner, size, date, time, path;
    words >> mode >> owner >> size >> date >> time >> path;
    EXPECT_EQ(owner, "root/root") << line;
    EXPECT_EQ(path.rfind("./usr/", 0), 0u) << line;
    if (mode.front() == '-') files.push_back(path);
  }
  std::sort(files.begin(), files.end());
  // The whole list is compared, so an extra file fails the test as well as a missing one. Sorting
  // makes the order in the archive irrelevant.
  EXPECT_EQ(files, (std::vector<std::string>{"./usr/bin/zem", "./usr/bin/zemtool", "./usr/share/doc/zem/README.md",
                                             "./usr/share/zem/zem.DAT"}));
}

TEST(PackageTest, TheUnpackedPackageFindsItsBook) {
  if (!HasProgram("dpkg-deb")) GTEST_SKIP() << "dpkg-deb is not installed";
  const Package package;
  ASSERT_FALSE(package.File().empty()) << package.Log();
  ASSERT_EQ(RunCommand("dpkg-deb -x " + ShellQuoted(package.File()) + " " + ShellQuoted(package.Unpacked())).status, 0);
  const std::string root = e2e::CanonicalDirectory(package.Unpacked());
  const TempDir work;
  // The working directory is empty, so a book found by the engine must come from the unpacked
  // tree.
  const auto answer = AskForAnOpeningMove(root + "/usr/bin/zem", e2e::CanonicalDirectory(work.file("")));
  ASSERT_TRUE(answer.has_value());
  // The tree lies under a temporary root and not in /usr, so the engine has to find the book from
  // its own location. A fixed path would fail here.
  EXPECT_EQ(answer->bookfiles, root + "/usr/share/zem/zem.DAT");
  EXPECT_FALSE(BookLines(answer->reply).empty());
}

}  // namespace
}  // namespace zem::testing
