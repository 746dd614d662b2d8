#pragma once

// Runs a program through the shell and keeps what it printed and its exit status: the tests of
// zemtool's sub-commands read its output as a user's script would.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace zem::testing {

struct CommandRun {
  std::string output;  // standard output, with standard error folded in
  int status = -1;     // exit status, -1 when the program did not exit normally
};

inline std::string ShellQuoted(const std::string& text) { return "'" + text + "'"; }

inline CommandRun RunCommand(const std::string& commandLine) {
  CommandRun run;
  std::FILE* pipe = ::popen((commandLine + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int raw = ::pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

// zemtool with the given words (already shell text: quote a FEN yourself).
inline CommandRun RunZemtool(const std::string& arguments) {
  return RunCommand(ShellQuoted(ZEMTOOL_BINARY) + " " + arguments);
}

}  // namespace zem::testing
