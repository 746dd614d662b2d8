// Ctrl-C (SIGINT) or SIGTERM stops zemtool gui and every engine its games started, also engines
// that would outlive the end of their input.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <regex>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/book/temp_dir.h"

extern char** environ;

namespace zem::gui {
namespace {

// A UCI engine that ignores the polite signals and stays when its input ends: only the server's
// kill ends it. "exec" keeps it one process.
constexpr const char* StubbornEngine = R"(#!/bin/sh
trap '' INT TERM HUP
while read -r line; do
  case "$line" in
    uci) echo "uciok" ;;
    isready) echo "readyok" ;;
  esac
done
exec sleep 120
)";

bool Gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// The text of a /proc file, empty when the process is gone meanwhile: read with plain calls,
// since a stream throws when the file's process ends under it.
std::string ProcText(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[512];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, std::size_t(n));
  ::close(fd);
  return n < 0 ? std::string() : text;
}

// The processes whose parent is `parent`, from /proc.
std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> found;
  std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
  if (proc == nullptr) return found;
  while (dirent* entry = ::readdir(proc.get())) {
    const std::string name = entry->d_name;
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ProcText("/proc/" + name + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent && state != 'Z') {
      found.push_back(std::stoi(name));
    }
  }
  return found;
}

// Kills the server when a failed assertion leaves it running: an orphan would keep the test's
// output open and hold the test runner.
struct ServerGuard {
  pid_t pid = -1;
  ~ServerGuard() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

TEST(GuiInterrupt, StopsTheServerAndEveryEngine) {
  zem::testing::TempDir dir;
  const std::string engine = dir.write("stubborn_engine.sh", StubbornEngine);
  ASSERT_EQ(::chmod(engine.c_str(), 0755), 0);
  for (const int signal : {SIGINT, SIGTERM}) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> words = {ZEMTOOL_BINARY, "gui", "--engine", "cmd=" + engine, "proto=uci"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ServerGuard guard;
    pid_t server = -1;
    ASSERT_EQ(::posix_spawn(&server, ZEMTOOL_BINARY, &actions, nullptr, argv.data(), environ), 0);
    guard.pid = server;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string printed;
    char c = 0;
    while (printed.find('\n') == std::string::npos && ::read(out[0], &c, 1) == 1) printed += c;
    ::close(out[0]);
    std::smatch found;
    ASSERT_TRUE(std::regex_search(printed, found, std::regex(R"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+))")))
        << printed;
    httplib::Client client("127.0.0.1", std::stoi(found[1]));
    const httplib::Headers headers = {{"X-Zem-Token", found[2]}};
    for (int game = 0; game < 2; ++game) {
      auto reply = client.Post("/api/session", headers, "{}", "application/json");
      ASSERT_TRUE(reply);
      ASSERT_EQ(reply->status, 200) << reply->body;
    }
    const std::vector<pid_t> engines = ChildrenOf(server);
    ASSERT_EQ(engines.size(), 2u);
    ASSERT_EQ(::kill(server, signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(server, &status, 0), server);
    guard.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) || WIFSIGNALED(status));
    // The engines were the server's children: once it is gone they are reaped by init, or gone.
    for (const pid_t child : engines) {
      for (int i = 0; i < 200 && !Gone(child); ++i) ::usleep(10000);
      EXPECT_TRUE(Gone(child)) << "engine " << child << " outlived the server (signal " << signal << ")";
      if (!Gone(child)) ::kill(child, SIGKILL);  // so that a failure leaves nothing behind
    }
  }
}

}  // namespace
}  // namespace zem::gui
