#include "match/engine/engine_process.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/pipe_lines.h"

extern char** environ;

namespace zem::match {

namespace {

// The running children, for the interrupt handler: process-wide by nature, since a signal ends
// the whole runner. Slots hold 0 when free; the handler only reads them.
constexpr int ChildSlots = 1024;
std::atomic<pid_t> runningChildren[ChildSlots];
// Set by the handler before it kills: a child spawned by a game thread while the handler runs
// would otherwise outlive the runner.
std::atomic<bool> interrupted{false};

void RegisterChild(pid_t pid) {
  for (std::atomic<pid_t>& slot : runningChildren) {
    pid_t expected = 0;
    if (slot.compare_exchange_strong(expected, pid)) break;
  }
  if (interrupted.load()) ::kill(pid, SIGKILL);
}

void UnregisterChild(pid_t pid) {
  for (std::atomic<pid_t>& slot : runningChildren) {
    pid_t expected = pid;
    if (slot.compare_exchange_strong(expected, 0)) return;
  }
}

// Waits only for the children it killed itself: a slot read again could hold an engine that a
// game thread started in the meantime, and waiting for that one would never end while the
// other threads went on playing.
extern "C" void KillChildrenAndExit(int signal) {
  interrupted.store(true);
  static pid_t killed[ChildSlots];
  int count = 0;
  for (std::atomic<pid_t>& slot : runningChildren) {
    const pid_t pid = slot.load();
    if (pid <= 0) continue;
    ::kill(pid, SIGKILL);
    killed[count++] = pid;
  }
  for (int i = 0; i < count; ++i) ::waitpid(killed[i], nullptr, 0);
  ::_exit(128 + signal);
}

void CloseDescriptor(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::string DescribeStatus(int status) {
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "ended";
}

// A clear message for the usual mistakes, before anything is spawned.
std::string CheckExecutable(const SpawnRequest& request) {
  if (!request.directory.empty()) {
    struct stat info {};
    if (::stat(request.directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      return "engine directory " + request.directory + " does not exist";
    }
  }
  if (request.command.find('/') == std::string::npos) return {};
  std::string path = request.command;
  if (path[0] != '/' && !request.directory.empty()) path = request.directory + "/" + path;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "engine " + path + " not found";
  if (S_ISDIR(info.st_mode) || ::access(path.c_str(), X_OK) != 0) {
    return "engine " + path + " is not an executable file";
  }
  return {};
}

}  // namespace

bool RunnerInterrupted() { return interrupted.load(); }

void InstallChildGuards() {
  std::signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = KillChildrenAndExit;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
}

EngineProcess::~EngineProcess() { Stop(0); }

std::string EngineProcess::Start(const SpawnRequest& request) {
  // A restart ends what is left of the last engine first: its pipes would stay open for good.
  Stop(0);
  if (std::string problem = CheckExecutable(request); !problem.empty()) return problem;
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  // Close-on-exec, so that no other engine inherits these ends: an inherited write end would
  // hide the end of input from the engine it belongs to.
  if (::pipe2(in, O_CLOEXEC) != 0) return std::string("pipe: ") + std::strerror(errno);
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return std::string("pipe: ") + std::strerror(errno);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  if (!request.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, request.directory.c_str());
  // The engine starts with default signal actions, not with the runner's ignored SIGPIPE.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attributes, &all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(request.command.c_str()));
  for (const std::string& a : request.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t child = -1;
  const int failed = ::posix_spawnp(&child, request.command.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  if (failed != 0) {
    ::close(in[1]);
    ::close(out[0]);
    return "cannot start engine " + request.command + ": " + std::strerror(failed);
  }
  pid = child;
  RegisterChild(pid);
  toEngine = in[1];
  fromEngine = out[0];
  received.clear();
  outputEnded = false;
  exitDescription.clear();
  return {};
}

bool EngineProcess::WriteLine(std::string_view line) {
  if (toEngine < 0) return false;
  std::string bytes(line);
  bytes += '\n';
  return WriteAllBytes(toEngine, bytes);
}

ReadStatus EngineProcess::ReadLine(std::string& line, Clock::time_point deadline) {
  switch (ReadPipeLine(fromEngine, received, outputEnded, line, deadline)) {
    case PipeRead::Line:
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return ReadStatus::Line;
    case PipeRead::Timeout:
      return ReadStatus::Timeout;
    default:
      return ReadStatus::Closed;
  }
}

bool EngineProcess::Reap(bool wait) {
  if (pid <= 0) return true;
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(pid, &status, wait ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == 0) return false;
  exitDescription = done == pid ? DescribeStatus(status) : "ended";
  UnregisterChild(pid);
  pid = -1;
  return true;
}

bool EngineProcess::HasExited() {
  if (pid > 0 && !Reap(false)) return false;
  // Nothing will read or write them again: the engine is gone.
  CloseDescriptor(toEngine);
  CloseDescriptor(fromEngine);
  return true;
}

void EngineProcess::CloseInput() { CloseDescriptor(toEngine); }

void EngineProcess::Stop(int graceMs) {
  CloseInput();
  if (pid > 0) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(graceMs);
    while (!Reap(false) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      Reap(true);
    }
  }
  CloseDescriptor(fromEngine);
}

}  // namespace zem::match
