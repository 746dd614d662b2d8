// The README's commands run from any checkout: the paths they read and write are relative to it
// or held in a named variable, never those of the machine they were first run on.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

namespace {

TEST(ReadmePaths, CommandsNameNoAbsolutePathsOfAMachine) {
  std::ifstream readme(std::string(ZEM_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(readme.is_open());
  // An absolute path of two steps or more as a word of a command: after a space, a quote, "=",
  // "(" or at the start ("$N"/16 is a division of a variable's value, no path).
  const std::regex absolute(R"re((^|[\s"'=(])(/[A-Za-z0-9_.-]+)/[A-Za-z0-9_.-])re");
  bool inCommands = false;
  int number = 0;
  for (std::string line; std::getline(readme, line);) {
    ++number;
    EXPECT_EQ(line.find("/work/"), std::string::npos) << "README.md:" << number << ": " << line;
    const std::size_t fence = line.find("```");
    if (fence != std::string::npos && line.find_first_not_of(' ') == fence) {
      inCommands = !inCommands && line.compare(fence, 5, "```sh") == 0;
      continue;
    }
    if (!inCommands) continue;
    for (std::sregex_iterator it(line.begin(), line.end(), absolute), end; it != end; ++it) {
      // The system's own programs and devices are where every Debian system has them.
      const std::string top = (*it)[2];
      EXPECT_TRUE(top == "/usr" || top == "/dev") << "README.md:" << number << ": " << line;
    }
  }
}

}  // namespace
