// Ctrl-C (SIGINT) or SIGTERM during a match: the runner kills every engine before it exits, and
// records none of the games that the kill cut short.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/book/temp_dir.h"

extern char** environ;

namespace zem::match {
namespace {

std::vector<pid_t> PidsIn(const std::string& path) {
  std::ifstream in(path);
  std::vector<pid_t> pids;
  for (pid_t pid; in >> pid;) pids.push_back(pid);
  return pids;
}

bool Gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

std::string TextOf(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(MatchInterrupt, KillsEveryEngineAndRecordsNoCutGame) {
  for (const int signal : {SIGINT, SIGTERM}) {
    zem::testing::TempDir dir;
    const std::string pids = dir.file("pids.txt");
    const std::string pgn = dir.file("games.pgn");
    const std::string engine = std::string("cmd=") + FAKE_ENGINE_BINARY;
    const std::string args = "args=--pid-file " + pids + " stall";
    std::vector<std::string> words = {ZEMTOOL_BINARY, "match", "--engine",      engine, args,        "--engine",
                                      engine,         args,    "--depth",       "1",    "--timeout", "60",
                                      "--games",      "8",     "--concurrency", "2",    "--pgn",     pgn};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t runner = -1;
    ASSERT_EQ(::posix_spawn(&runner, ZEMTOOL_BINARY, nullptr, nullptr, argv.data(), environ), 0);
    // Two engines for the check before the match, then two for each of the two games.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (PidsIn(pids).size() < 6 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::vector<pid_t> engines = PidsIn(pids);
    ASSERT_EQ(engines.size(), 6u);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the games' "go" is sent
    ::kill(runner, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(runner, &status, 0), runner);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal) << status;
    for (const pid_t pid : engines) EXPECT_TRUE(Gone(pid)) << pid;
    // The engines died of the runner's own kill: no game is theirs to lose.
    EXPECT_EQ(TextOf(pgn).find("[Result"), std::string::npos) << TextOf(pgn);
  }
}

}  // namespace
}  // namespace zem::match
