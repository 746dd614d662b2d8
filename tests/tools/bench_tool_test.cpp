#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct ToolRun {
  int status = -1;
  std::string output;
};

ToolRun RunTool(const std::string& arguments) {
  ToolRun run;
  const std::string command = std::string(ZEMTOOL_BINARY) + " " + arguments + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string LineStartingWith(const std::string& text, const std::string& prefix) {
  const std::size_t at = text.find("\n" + prefix);
  if (at == std::string::npos) return "";
  return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

TEST(BenchTool, TheNodeCountIsTheSameOnEveryRun) {
  const ToolRun first = RunTool("bench 3");
  const ToolRun second = RunTool("bench 3");
  ASSERT_EQ(first.status, 0);
  ASSERT_EQ(second.status, 0);
  const std::string nodes = LineStartingWith(first.output, "nodes ");
  ASSERT_FALSE(nodes.empty()) << first.output;
  EXPECT_EQ(nodes, LineStartingWith(second.output, "nodes "));
  EXPECT_NE(LineStartingWith(first.output, "time "), "");
  EXPECT_NE(LineStartingWith(first.output, "nps "), "");
  EXPECT_NE(first.output.find("positions 20"), std::string::npos);
  // Every position has a move to play.
  EXPECT_EQ(first.output.find("bestmove ^<^<"), std::string::npos);
}

TEST(BenchTool, RejectsABadDepth) {
  for (const char* arguments : {"bench 0", "bench x", "bench 21", "bench 3 4"}) {
    EXPECT_EQ(RunTool(arguments).status, 2) << arguments;
  }
}

}  // namespace
