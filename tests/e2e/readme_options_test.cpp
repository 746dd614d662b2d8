// The README's option tables against what the real binary announces: every option either
// handshake announces has a row, and a row whose default is one plain value gives the value
// the engine announces.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/session_helpers.h"

namespace zem::e2e {
namespace {

using Lines = std::vector<std::string>;

// The cells of a table row "| a | b | c |", trimmed; empty for any other line.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  if (line.size() < 2 || line.front() != '|') return cells;
  std::string cell;
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (line[i] != '|') {
      cell += line[i];
      continue;
    }
    const std::size_t first = cell.find_first_not_of(' ');
    const std::size_t last = cell.find_last_not_of(' ');
    cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    cell.clear();
  }
  return cells;
}

// The README's option rows, by the name in the first cell (without its backquotes): the default
// cell.
std::map<std::string, std::string> ReadmeDefaults() {
  std::ifstream in(std::string(ZEM_SOURCE_DIR) + "/README.md");
  std::map<std::string, std::string> defaults;
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> cells = Cells(line);
    if (cells.size() < 3 || cells[0].size() < 3 || cells[0].front() != '`' || cells[0].back() != '`') continue;
    defaults.emplace(cells[0].substr(1, cells[0].size() - 2), cells[2]);
  }
  return defaults;
}

// One plain value: a word in backquotes, or a bare number; empty when the cell says more.
std::string PlainValue(const std::string& cell) {
  if (cell.size() >= 3 && cell.front() == '`' && cell.back() == '`' && cell.find(' ') == std::string::npos) {
    return cell.substr(1, cell.size() - 2);
  }
  if (!cell.empty() && cell.find_first_not_of("0123456789") == std::string::npos) return cell;
  return "";
}

struct Announced {
  std::string name;
  std::string defaultValue;  // empty for a button
};

// "option name N type T default D ..." (UCI, names of several words) or "option N type T
// default D ..." (UCCI).
std::vector<Announced> AnnouncedOptions(const Lines& handshake) {
  std::vector<Announced> options;
  for (const std::string& line : handshake) {
    std::istringstream words(line);
    std::string word;
    if (!(words >> word) || word != "option") continue;
    Announced option;
    while (words >> word && word != "type") {
      if (word == "name" && option.name.empty()) continue;
      option.name += (option.name.empty() ? "" : " ") + word;
    }
    while (words >> word) {
      if (word == "default") {
        words >> option.defaultValue;
        break;
      }
    }
    options.push_back(option);
  }
  return options;
}

TEST(ReadmeOptionsTest, TheTablesGiveTheDefaultsTheHandshakesAnnounce) {
  const std::map<std::string, std::string> readme = ReadmeDefaults();
  ASSERT_FALSE(readme.empty());
  for (const char* dialect : {"ucci", "uci"}) {
    EngineProcess engine;
    ASSERT_TRUE(engine.Started());
    engine.Send(dialect);
    const auto handshake = engine.ReadUntil(std::string(dialect) + "ok");
    ASSERT_TRUE(handshake.has_value()) << dialect;
    const std::vector<Announced> options = AnnouncedOptions(*handshake);
    ASSERT_FALSE(options.empty()) << dialect;
    for (const Announced& option : options) {
      const auto row = readme.find(option.name);
      ASSERT_NE(row, readme.end()) << dialect << ": no README row for " << option.name;
      const std::string documented = PlainValue(row->second);
      if (documented.empty() || option.defaultValue.empty()) continue;
      EXPECT_EQ(documented, option.defaultValue) << dialect << ": " << option.name;
    }
  }
}

}  // namespace
}  // namespace zem::e2e
