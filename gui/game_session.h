#pragma once

// One game on the page and the one engine that plays or analyses it. The page's requests change
// the game under the session's lock; a worker thread is the only one that talks to the engine,
// and it restarts the engine's search whenever the game or the settings change. Event streams
// wait for the state or the analysis to change and send the newest, so a slow page skips
// analysis lines instead of queueing them.

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gui/game_line.h"
#include "gui/game_store.h"
#include "match/engine/engine_client.h"

namespace zem::gui {

enum class SessionMode { Play, Analyse, Free };
enum class LimitKind { MoveTime, Depth, Clock };

struct PlayLimit {
  LimitKind kind = LimitKind::MoveTime;
  i64 moveTimeMs = 1000;
  i32 depth = 8;
  i64 baseMs = 300000, incrementMs = 2000;
};

struct SessionSettings {
  SessionMode mode = SessionMode::Play;
  bool engineRed = false;  // the engine plays black unless the player takes black
  PlayLimit limit;
  std::map<std::string, std::string> levels;  // announced option name -> value
  i32 multiPv = 1;
  i32 level = 10;  // 1..10, 10 the engine as the options above set it
};

// The names the page and the library use.
const char* OutcomeText(match::Outcome outcome);
match::Outcome OutcomeNamed(std::string_view name);
const char* ModeText(SessionMode mode);
const char* LimitText(LimitKind kind);
// The limit and the engine's levels in words, as the library lists a game.
std::string LevelText(const SessionSettings& settings);

// One line of the engine's analysis as the page shows it.
struct AnalysisLine {
  match::SearchInfo info;
  std::vector<std::string> moves;  // the legal prefix of the line, ranks 0..9
  std::vector<std::string> names;  // those moves in Chinese notation, simplified
  std::vector<std::string> namesTraditional;
};

class GameSession {
 public:
  // The game is saved in the library after every change; without one it is kept in memory.
  GameSession(match::EngineConfig config, GameStore* library);
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  // Starts the engine and the worker; empty on success, else why the engine did not start.
  std::string Start();
  // Ends the worker and the engine; the event streams then end too.
  void Close();
  bool Closed() {
    std::lock_guard<std::mutex> lock(mutex);
    return quitting;
  }

  // Takes up a game of the library where it was left; empty on success, else why not.
  std::string Resume(const StoredGame& stored);
  i64 GameId();

  // The page's requests, each checked here: empty on success, else the error to show.
  std::string NewGame(const std::optional<std::string>& fen);
  std::string PlayMove(const std::string& move, std::optional<std::size_t> ply);
  std::string TakeBack();
  std::string Goto(std::size_t ply);
  std::string ImportPgn(const std::string& pgn);
  std::string ExportPgn(std::string_view format);
  // Reviews every position of the game in the background; the marks come with the state.
  std::string Review();
  // The engine's best move for the player, shown until the game moves on.
  std::string Hint();
  std::string Resign();
  // The engine takes a draw when its own last score says it stands no better.
  std::string OfferDraw();
  std::string Configure(const nlohmann::json& settings);
  std::string MoveNow();

  nlohmann::json State();
  nlohmann::json Analysis();

  // Waits up to `timeout` for a state or analysis newer than the versions seen; false on timeout.
  bool WaitForChange(u64& stateSeen, u64& analysisSeen, std::chrono::milliseconds timeout, bool& stateChanged,
                     bool& analysisChanged);
  // A stream holds the session open; a session with none for a while is closed by the server.
  void StreamOpened();
  void StreamClosed();
  bool IdleLongerThan(std::chrono::seconds limit);

 private:
  enum class Job { None, Think, Analyse, Hint, Review };
  // The handshake and the variant; empty on success.
  std::string StartEngine();
  Job WantedJob() const;
  void GameChanged();  // under the lock
  void Work();
  void RunJob(Job job, u64 generation);
  void RunReview(u64 generation);
  // Plays one search to its end: the last exact score of the best line and the move; false when
  // the game moved on (the search stopped) or the engine failed (engineError set).
  bool SearchToEnd(const match::MoveRequest& request, u64 generation, match::SearchInfo& last, std::string& bestMove);
  nlohmann::json ReviewJsonLocked() const;
  // The engine's output closed: it is reaped, so that the page can say how it ended; the message.
  std::string EngineClosed();
  // Whether the line's words end the search ("bestmove" or "nobestmove"), with the move if any.
  bool EndsSearch(const std::vector<std::string>& words, std::string& bestMove) const;
  void ApplyOptions(const SessionSettings& wanted);
  void ChargeClock(bool redMoved);
  // Ends the game on time once the running clock is down to 0, with no move added; true if so.
  bool FlagFallenLocked();
  // How long the running clock has left; none when no clock runs.
  std::optional<std::chrono::milliseconds> ClockLeftLocked();
  std::string ConfigureLocked(const nlohmann::json& settings);
  nlohmann::json SettingsJsonLocked() const;
  match::Ruling RulingLocked() const;
  void SaveLocked();
  nlohmann::json StateLocked();

  match::EngineConfig config;
  std::unique_ptr<match::EngineClient> client;
  std::thread worker;

  std::mutex mutex;
  std::condition_variable workerWake, eventsWake;
  bool quitting = false;
  u64 generation = 1;  // bumped by every change that makes the engine's search stale
  u64 stateVersion = 1, analysisVersion = 1;
  GameLine line;
  SessionSettings settings;
  std::optional<match::Ruling> forcedRuling;  // a loss on time, a resignation, a draw agreed
  GameStore* library = nullptr;
  StoredGame stored;  // the game's row in the library
  std::string libraryError;
  std::string engineError;
  std::string status = "idle";
  bool moveNowAsked = false;
  std::map<std::size_t, i32> analysisScores;  // ply -> the best line's score, red's view
  struct ReviewState {
    bool wanted = false, running = false, done = false;
    std::size_t reviewed = 0, total = 0;
    std::vector<i32> scores;             // by ply, red's view, mates as +-1000
    std::vector<std::string> bestMoves;  // by ply: the engine's move there
  } review;
  struct HintState {
    bool wanted = false;
    std::size_t ply = 0;
    std::string move;
  } hint;
  std::vector<AnalysisLine> analysisLines;
  std::size_t analysisPly = 0;
  bool analysisRedToMove = true;
  i64 clockMs[2] = {0, 0};  // by side: black 0, red 1
  match::Clock::time_point turnStarted;
  int openStreams = 0;
  match::Clock::time_point lastSeen;

  // Owned by the worker: what the engine was last told.
  std::map<std::string, std::string> appliedOptions;
};

}  // namespace zem::gui
