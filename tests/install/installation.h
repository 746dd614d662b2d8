#pragma once

// This build installed into a fresh prefix with "cmake --install", as a user would, and the
// installed engine run from a directory of its own.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/book/temp_dir.h"
#include "tests/command_run.h"
#include "tests/e2e/engine_process.h"
#include "tests/e2e/session_helpers.h"

namespace zem::testing {

class Installation {
 public:
  Installation()
      : install_(RunCommand(ShellQuoted(ZEM_CMAKE) + " --install " + ShellQuoted(ZEM_BUILD_DIR) + " --prefix " +
                            ShellQuoted(Prefix()))) {}

  bool Installed() const { return install_.status == 0; }
  const std::string& Log() const { return install_.output; }
  // A path inside the prefix ("bin/zem"), symbolic links resolved as the engine sees them.
  std::string Path(const std::string& relative) const { return Prefix() + "/" + relative; }

 private:
  std::string Prefix() const { return e2e::CanonicalDirectory(prefix_.file("")); }

  TempDir prefix_;
  CommandRun install_;
};

// What an engine says about its book: the announced default and the reply to "go" from the
// start position.
struct BookAnswer {
  std::string bookfiles;           // the value of the announced "bookfiles" default
  std::vector<std::string> reply;  // the lines of the search up to "bestmove"
};

inline constexpr const char* BookfilesLine = "option bookfiles type string default ";

inline std::optional<BookAnswer> AskForAnOpeningMove(const std::string& engine, const std::string& directory) {
  e2e::EngineLaunch launch;
  launch.binary = engine;
  launch.workingDirectory = directory;
  e2e::EngineProcess process(launch);
  if (!process.Send("ucci")) return std::nullopt;
  const auto handshake = process.ReadUntil("ucciok");
  if (!handshake) return std::nullopt;
  BookAnswer answer;
  for (const std::string& line : *handshake) {
    if (line.rfind(BookfilesLine, 0) == 0) answer.bookfiles = line.substr(std::string(BookfilesLine).size());
  }
  process.Send("position startpos");
  process.Send("go depth 4");
  const auto reply = process.ReadUntilPrefix("bestmove ");
  if (!reply) return std::nullopt;
  answer.reply = *reply;
  process.Send("quit");
  process.WaitForExit();
  return answer;
}

// The book info lines ("info depth 0 score W pv MOVE") of a reply.
inline std::vector<std::string> BookLines(const std::vector<std::string>& reply) {
  std::vector<std::string> lines;
  for (const std::string& line : reply) {
    if (line.rfind("info depth 0 score ", 0) == 0) lines.push_back(line);
  }
  return lines;
}

}  // namespace zem::testing
