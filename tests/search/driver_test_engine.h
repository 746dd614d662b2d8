#pragma once

// An engine for the driver tests that speaks UCCI over two pipes: the test writes the lines a
// controller would send during the search before starting it (or from a second thread), and
// reads every line the search printed afterwards.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "board/isaac.h"
#include "board/position_text.h"
#include "board/tables.h"
#include "protocol/engine_session.h"
#include "protocol/ucci_reporter.h"
#include "search/main_search.h"

namespace zem::testing {

class DriverEngine {
 public:
  DriverEngine() {
    engine->shared.hashTable.ResizeHashTable(20);
    engine->shared.settings.useBook = false;
    int in[2];
    int out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    // Room for every line a short search prints, so that the search never waits on us.
    ::fcntl(out[1], F_SETPIPE_SZ, 1 << 20);
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    channel.Open(in[0], out[1]);
    toEngine = in[1];
    fromEngine = out[0];
    engine->events = &reporter;
  }
  ~DriverEngine() {
    if (toEngine >= 0) ::close(toEngine);
    ::close(fromEngine);
  }

  void Load(std::string_view fen, std::initializer_list<const char*> moves = {}) {
    std::vector<MxStringW> texts;
    for (const char* m : moves) texts.push_back(MxStringW::FromAscii(m));
    SetPosition(engine->thread.position, MxStringW::FromAscii(std::string(fen).c_str()), texts);
  }

  void Ban(std::initializer_list<const char*> moves) {
    std::vector<MxStringW> texts;
    for (const char* m : moves) texts.push_back(MxStringW::FromAscii(m));
    SetBannedMoves(engine->shared.bannedMoves, texts);
  }

  // A line the controller sends; the search reads it at its next input poll.
  void Send(const std::string& line) {
    const std::string bytes = line + "\n";
    [[maybe_unused]] ssize_t n = ::write(toEngine, bytes.data(), bytes.size());
  }

  // The controller hangs up.
  void CloseInput() {
    ::close(toEngine);
    toEngine = -1;
  }

  void GoDepth(i32 depth) {
    engine->shared.limits.mode = ModeDepth;
    engine->shared.limits.depthLimit = depth;
    Run();
  }

  void GoInfinite() { GoDepth(MaxDepth); }

  // A clock search with the given budgets in milliseconds; Run starts it.
  void SetClock(u64 checkAfter, u64 target, u64 hardLimit, bool ponder = false) {
    engine->ponder = ponder;
    engine->shared.limits.mode = ModeClock;
    engine->shared.limits.depthLimit = MaxDepth;
    engine->shared.limits.timeCheckAfter = checkAfter;
    engine->shared.limits.timeTarget = target;
    engine->shared.limits.timeHardLimit = hardLimit;
  }

  void Run() {
    best = NoMove;
    RunSearch(*engine, &best);
  }

  // Every line printed since the last call.
  std::vector<std::string> Lines() {
    char bytes[65536];
    ssize_t n;
    while ((n = ::read(fromEngine, bytes, sizeof bytes)) > 0) pending.append(bytes, std::size_t(n));
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(pending.substr(start, end - start));
    }
    pending.erase(0, start);
    return lines;
  }

  std::unique_ptr<EngineSession> session = NewSession();
  MainSearch* engine = &session->search;
  TextChannel channel;
  UcciReporter reporter{channel, *session};
  Move best = NoMove;

 private:
  static std::unique_ptr<EngineSession> NewSession() {
    buildTables();
    processRandomPair().seedZero();
    return std::make_unique<EngineSession>();
  }

  int toEngine = -1;
  int fromEngine = -1;
  std::string pending;
};

inline std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

inline bool StartsWith(const std::string& line, std::string_view prefix) {
  return line.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace zem::testing
