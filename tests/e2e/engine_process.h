#pragma once

// Drives the real engine binary through pipes, the way a controller does: write command lines,
// read reply lines with a timeout, close either pipe, check the exit status. Header-only, so that
// any test folder can include it ("tests/e2e/engine_process.h").
//
//   zem::e2e::EngineProcess engine;            // starts ZEM_BINARY (or ZEM_ENGINE)
//   engine.Send("ucci");
//   auto lines = engine.ReadUntil("ucciok");   // every line up to and including "ucciok"
//   engine.Send("quit");
//   auto status = engine.WaitForExit();        // ExitStatus{exited, code, signal}
//
// Time limits only bound a hang; they are generous so that sanitizer builds pass too.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/pipe_lines.h"

extern char** environ;

namespace zem::e2e {

constexpr int DefaultTimeoutMs = 10000;

struct ExitStatus {
  bool exited = false;  // ended through exit (code is valid)
  int code = -1;
  int signal = 0;  // the signal that ended it, if one did
  bool CleanExit() const { return exited && code == 0; }
};

// The engine the tests drive: this build's, or the command that the variable ZEM_ENGINE names in
// its place (the Windows build's zem.exe through Wine, tests/windows/).
inline std::string EngineUnderTest() {
  if (const char* other = std::getenv("ZEM_ENGINE"); other != nullptr && *other != '\0') return other;
#ifdef ZEM_BINARY
  return ZEM_BINARY;
#else
  return std::string();
#endif
}

// Whether that engine is a Windows program under Wine (ZEM_ENGINE_UNDER_WINE=1), which names the
// files of this machine on the drive Z: with backslashes.
inline bool EngineUnderWine() {
  const char* wine = std::getenv("ZEM_ENGINE_UNDER_WINE");
  return wine != nullptr && std::string(wine) == "1";
}

// An absolute path of this machine as the engine writes it (a path in that form already stays).
inline std::string EngineSidePath(std::string path) {
  if (!EngineUnderWine() || path.empty() || path.front() != '/') return path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return "Z:" + path;
}

struct EngineLaunch {
  std::string binary = EngineUnderTest();
  std::string workingDirectory;        // empty: the test's own
  std::string inputFile;               // non-empty: standard input is this file instead of a pipe
  bool terminal = false;               // standard input and output on a pseudo-terminal, as when typed
  std::vector<std::string> arguments;  // the program's arguments after its name
};

class EngineProcess {
 public:
  EngineProcess() : EngineProcess(EngineLaunch{}) {}

  explicit EngineProcess(const EngineLaunch& launch) {
    // A write to an engine that has gone must fail, not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    if (launch.terminal) {
      if (!OpenTerminal(in, out)) return;
    } else if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
      // Close-on-exec, so that no other engine started by this test inherits our pipe ends (an
      // inherited write end would hide the end of input from it).
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (launch.inputFile.empty()) {
      posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, launch.inputFile.c_str(), O_RDONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (!launch.workingDirectory.empty()) {
      posix_spawn_file_actions_addchdir_np(&actions, launch.workingDirectory.c_str());
    }
    // The engine starts with every signal at its default action, as from a fresh controller:
    // an ignored SIGPIPE of this test program must not carry over and hide a fault.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv = {const_cast<char*>(launch.binary.c_str())};
    for (const std::string& argument : launch.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int failed = ::posix_spawn(&pid, launch.binary.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    if (out[1] != in[0]) ::close(out[1]);
    toEngine = in[1];
    fromEngine = out[0];
    onTerminal = launch.terminal;
    if (failed != 0) pid = -1;
    if (!launch.inputFile.empty()) CloseInput();
  }

  ~EngineProcess() {
    Kill();
    CloseInput();
    CloseOutput();
  }

  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;

  bool Started() const { return pid > 0; }
  pid_t Pid() const { return pid; }

  // Writes the line and a line feed.
  bool Send(const std::string& line) { return SendRaw(line + "\n"); }

  // Writes the bytes exactly (blocking until the engine has taken them all, or is gone).
  bool SendRaw(const std::string& bytes) { return WriteAllBytes(toEngine, bytes); }

  // The next reply line without its line feed; nullopt when the time runs out or the engine's
  // output has ended.
  std::optional<std::string> ReadLine(int timeoutMs = DefaultTimeoutMs) {
    std::string line;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (ReadPipeLine(fromEngine, received, outputEnded, line, deadline) != PipeRead::Line) return std::nullopt;
    return line;
  }

  // Every line up to and including the first that equals last; nullopt if it does not come.
  std::optional<std::vector<std::string>> ReadUntil(const std::string& last, int timeoutMs = DefaultTimeoutMs) {
    return ReadUntilMatch([&](const std::string& line) { return line == last; }, timeoutMs);
  }

  // Every line up to and including the first that starts with prefix; nullopt if it does not come.
  std::optional<std::vector<std::string>> ReadUntilPrefix(const std::string& prefix, int timeoutMs = DefaultTimeoutMs) {
    return ReadUntilMatch([&](const std::string& line) { return line.rfind(prefix, 0) == 0; }, timeoutMs);
  }

  template <typename Match>
  std::optional<std::vector<std::string>> ReadUntilMatch(Match&& match, int timeoutMs = DefaultTimeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::string> lines;
    for (;;) {
      std::optional<std::string> line = ReadLine(RemainingMs(deadline));
      if (!line) return std::nullopt;
      lines.push_back(*line);
      if (match(*line)) return lines;
    }
  }

  // Every line until the engine's output ends (it exited or closed its output).
  std::vector<std::string> ReadToEnd(int timeoutMs = DefaultTimeoutMs) {
    std::vector<std::string> lines;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::optional<std::string> line = ReadLine(RemainingMs(deadline))) lines.push_back(*line);
    return lines;
  }

  // Ends the engine's input: the controller hangs up (on a terminal: types the end-of-file key).
  void CloseInput() {
    if (onTerminal && toEngine >= 0) SendRaw(std::string(1, char(4)));
    CloseDescriptor(toEngine);
  }
  // Stops reading the engine's output: its next write meets a closed pipe.
  void CloseOutput() { CloseDescriptor(fromEngine); }

  // The exit status once the engine has ended; nullopt if it is still running after the time.
  std::optional<ExitStatus> WaitForExit(int timeoutMs = DefaultTimeoutMs) {
    if (exitStatus) return exitStatus;
    if (pid <= 0) return std::nullopt;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      int status = 0;
      const pid_t done = ::waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        ExitStatus result;
        result.exited = WIFEXITED(status);
        result.code = result.exited ? WEXITSTATUS(status) : -1;
        result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        exitStatus = result;
        return exitStatus;
      }
      if (done < 0 && errno != EINTR) return std::nullopt;
      if (Clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  bool IsRunning() { return pid > 0 && !WaitForExit(0); }

  // Ends a still running engine at once.
  void Kill() {
    if (pid <= 0 || exitStatus) return;
    ::kill(pid, SIGKILL);
    WaitForExit(DefaultTimeoutMs);
  }

 private:
  using Clock = std::chrono::steady_clock;

  static int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
  }

  // A pseudo-terminal in line mode without echo and output processing, so that the engine reads
  // typed lines and its replies arrive unchanged. in/out get the same ends a pipe pair would.
  static bool OpenTerminal(int in[2], int out[2]) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return false;
    const char* name = ::ptsname(master);
    const int slave = name != nullptr ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (slave < 0) return false;
    termios mode{};
    ::tcgetattr(slave, &mode);
    mode.c_lflag &= ~tcflag_t(ECHO | ECHONL);
    mode.c_oflag &= ~tcflag_t(OPOST);
    ::tcsetattr(slave, TCSANOW, &mode);
    in[0] = slave;
    out[1] = slave;
    in[1] = master;
    out[0] = ::fcntl(master, F_DUPFD_CLOEXEC, 0);
    return true;
  }

  static void CloseDescriptor(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  pid_t pid = -1;
  int toEngine = -1;
  int fromEngine = -1;
  std::string received;
  bool outputEnded = false;
  bool onTerminal = false;
  std::optional<ExitStatus> exitStatus;
};

}  // namespace zem::e2e
