#pragma once

// An engine as the game sees it: started and greeted, told the position and the clocks, and
// asked for a move. The UCCI and UCI dialects differ only in their words (ucci_client.cpp,
// uci_client.cpp); the reading of replies, the rank conversion and the transcript are shared.

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "match/engine/engine_config.h"
#include "match/engine/engine_process.h"
#include "match/engine/search_info.h"
#include "support/int_types.h"

namespace zem::match {

struct MoveRequest {
  std::string fen;                 // the position the moves start from
  std::vector<std::string> moves;  // coordinate text with ranks 0..9
  bool redToMove = true;
  SearchLimit limit;
  i64 ownMs = 0, opponentMs = 0;
  i64 ownIncrementMs = 0, opponentIncrementMs = 0;
  i32 ownMovesToGo = 0, opponentMovesToGo = 0;  // the MOVES/BASE form only
  bool drawOffered = false;                     // the opponent's last move came with a draw offer
  bool infinite = false;                        // search until stopped, the limit aside
};

enum class ReplyKind { Move, NoMove, Timeout, Exited, Unreachable };

struct MoveReply {
  ReplyKind kind = ReplyKind::Timeout;
  std::string word;  // the move as the engine wrote it
  std::string move;  // in ranks 0..9, empty when the word is no coordinate move
  bool drawOffer = false;
  bool resign = false;
  bool hasScore = false;
  // The score of the move played from the search's last exact line of it, from the mover's
  // side; a mate as MateReportScore (search_info.h) gives it.
  i32 score = 0;
  i32 depth = 0;
  i64 elapsedMs = 0;
};

// An option as the engine announced it; UCI's "type spin default 1 min 1 max 64" and UCCI's
// "type spin min 0 max 1024 default 16" alike.
struct EngineOption {
  std::string name;  // as announced
  std::string type;  // check, spin, combo, button or string
  std::string defaultValue;
  i64 min = 0, max = 0;
  std::vector<std::string> vars;  // a combo's values
};

class EngineClient {
 public:
  explicit EngineClient(EngineConfig engineConfig) : config(std::move(engineConfig)) {}
  virtual ~EngineClient();
  EngineClient(const EngineClient&) = delete;
  EngineClient& operator=(const EngineClient&) = delete;

  // Spawns the engine and waits for the handshake and "readyok"; empty on success, else why not.
  std::string Start();
  // Before every game; reused is true when the engine already played one. Empty on success.
  std::string NewGame(bool reused);
  MoveReply Search(const MoveRequest& request, Clock::time_point deadline);
  // "quit", then the process is ended and reaped.
  void Quit();
  // "quit" and the end of input only, so that several engines can exit at once before Quit.
  void RequestQuit();
  bool Running() { return process.Running() && !process.HasExited(); }
  const std::string& ExitDescription() const { return process.ExitDescription(); }

  const EngineConfig& Config() const { return config; }
  // After Start: the options that init lines set but the engine did not announce.
  std::vector<std::string> UnannouncedOptions() const;
  // After Start: every option the engine announced, in its order.
  const std::vector<EngineOption>& Options() const { return options; }
  // The announced option of that name (any case), or null.
  const EngineOption* FindOption(std::string_view name) const;
  // Sends the dialect's line that sets an option; the caller checks the value first.
  bool SetOption(std::string_view name, std::string_view value) { return Send(OptionLine(name, value)); }

  // A search shown as it runs: StartSearch sends the position and "go", ReadLine returns the
  // engine's lines one at a time (info lines until the best move), StopSearch asks for the move
  // now. A dialect that NeedsStopAtMoveTime is stopped when a fixed move time is up, and after
  // a stop, Sync passes over an answer to the stop itself.
  bool StartSearch(const MoveRequest& request);
  ReadStatus ReadLine(std::string& line, Clock::time_point deadline) { return Receive(line, deadline); }
  bool StopSearch() { return Send("stop"); }
  bool NeedsStopAtMoveTime() const { return StopsAtMoveTime(); }
  // "isready", then every line up to "readyok" is passed over; false when none came in time.
  bool Sync(Clock::time_point deadline);

  // The last lines exchanged, "> " before those sent, "< " before those received.
  std::vector<std::string> Transcript() const { return {transcript.begin(), transcript.end()}; }

  // Move text between the runner's ranks 0..9 and the engine's own.
  std::string ToEngineMove(std::string_view move) const;
  std::string FromEngineMove(std::string_view word) const;

 protected:
  virtual std::string_view HelloWord() const = 0;
  virtual std::string_view HelloReply() const = 0;
  // Lines after the engine's options are known (the init lines come first).
  virtual std::vector<std::string> SetupLines() const = 0;
  virtual std::vector<std::string> NewGameLines(bool reused) const = 0;
  virtual std::string GoLine(const MoveRequest& request) const = 0;
  // The dialect has no fixed move time: the search is stopped with "stop" when it is up.
  virtual bool StopsAtMoveTime() const { return false; }
  virtual std::string OptionLine(std::string_view name, std::string_view value) const = 0;

  bool Announced(std::string_view option) const;

  EngineConfig config;

 private:
  bool Send(std::string_view line);
  ReadStatus Receive(std::string& line, Clock::time_point deadline);
  std::string AwaitLine(std::string_view wanted, int timeoutMs, std::string_view stage);
  EngineProcess process;
  std::vector<EngineOption> options;
  std::deque<std::string> transcript;
};

std::unique_ptr<EngineClient> MakeUcciClient(const EngineConfig& config);
std::unique_ptr<EngineClient> MakeUciClient(const EngineConfig& config);
std::unique_ptr<EngineClient> MakeEngineClient(const EngineConfig& config);

// The words of a line split on blanks.
std::vector<std::string> SplitWords(std::string_view line);

}  // namespace zem::match
