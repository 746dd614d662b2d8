#pragma once

// One engine child process: spawned with its standard input and output on pipes, spoken to one
// line at a time, with every read bounded by a deadline, and always ended and reaped.

#include <chrono>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace zem::match {

using Clock = std::chrono::steady_clock;

enum class ReadStatus { Line, Timeout, Closed };

struct SpawnRequest {
  std::string command;  // a path, or a name looked up in PATH
  std::vector<std::string> args;
  std::string directory;  // empty: the runner's own
};

class EngineProcess {
 public:
  EngineProcess() = default;
  ~EngineProcess();
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;

  // Empty on success, else why the engine could not be started.
  std::string Start(const SpawnRequest& request);
  bool Running() const { return pid > 0; }
  bool InputOpen() const { return toEngine >= 0; }

  // Writes the line and a line feed; false when the engine's input is gone.
  bool WriteLine(std::string_view line);
  // The next line without its line ending (a carriage return before the line feed is dropped).
  ReadStatus ReadLine(std::string& line, Clock::time_point deadline);

  // Ends the engine's input: the engine sees the end of its commands.
  void CloseInput();
  // Closes the engine's input, gives it graceMs to exit, then kills it; always reaps it.
  void Stop(int graceMs);
  // After the engine ended: "exited with status N" or "killed by signal N"; empty while running.
  const std::string& ExitDescription() const { return exitDescription; }
  // True when the engine has already ended (it is then reaped).
  bool HasExited();

 private:
  bool Reap(bool wait);

  pid_t pid = -1;
  int toEngine = -1;
  int fromEngine = -1;
  std::string received;
  bool outputEnded = false;
  std::string exitDescription;
};

// SIGINT and SIGTERM kill every running engine child before the runner exits, and a write to an
// engine that has gone returns an error instead of ending the runner.
void InstallChildGuards();
// Whether a signal has begun to end the runner: the engines are being killed, so a game that
// ends now ended by the kill and must not be recorded, and no new game may start.
bool RunnerInterrupted();

}  // namespace zem::match
