// A game session: its engine started and ended, the page's requests on the game, the event streams.
#include "gui/game_session.h"

#include <algorithm>
#include <ctime>

#include "gui/engine_settings.h"
#include "gui/game_pgn.h"
#include "gui/openings.h"
#include "match/game/game.h"

namespace zem::gui {

using match::Clock;
using nlohmann::json;

// SaveLocked stores these words and Resume reads them back through OutcomeNamed, so the two
// functions must change together.
const char* OutcomeText(match::Outcome outcome) {
  switch (outcome) {
    case match::Outcome::RedWins:
      return "red";
    case match::Outcome::BlackWins:
      return "black";
    case match::Outcome::Draw:
      return "draw";
    default:
      return "";
  }
}

// Any other word gives None, so an unknown outcome in a record does not decide a game.
match::Outcome OutcomeNamed(std::string_view name) {
  if (name == "red") return match::Outcome::RedWins;
  if (name == "black") return match::Outcome::BlackWins;
  if (name == "draw") return match::Outcome::Draw;
  return match::Outcome::None;
}

GameSession::GameSession(match::EngineConfig engineConfig, GameStore* gameLibrary)
    : config(std::move(engineConfig)), library(gameLibrary), turnStarted(Clock::now()), lastSeen(Clock::now()) {}

GameSession::~GameSession() { Close(); }

// Stops the worker before the engine is told to quit, so the two do not use the client at once.
// quitting is set under the mutex so that a waiting thread cannot miss it, and the lock is
// released before the join because a worker in need of the mutex could otherwise never end.
void GameSession::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    quitting = true;
  }
  workerWake.notify_all();
  eventsWake.notify_all();
  // There is no thread to join if Start failed or an earlier Close already joined it.
  if (worker.joinable()) worker.join();
  if (client) client->Quit();
}

std::string GameSession::Start() {
  client = match::MakeEngineClient(config);
  if (std::string problem = StartEngine(); !problem.empty()) return problem;
  for (const match::EngineOption& option : client->Options()) {
    if (Settable(option.name) && (option.type == "combo")) settings.levels[option.name] = option.defaultValue;
  }
  clockMs[0] = clockMs[1] = settings.limit.baseMs;
  // The thread starts last, once the engine has answered and the levels and clocks are filled in,
  // so those writes need no lock.
  worker = std::thread([this] { Work(); });
  return {};
}

// Shared by Start and by NewGame's restart. On a failure it quits the client itself, so callers
// only pass the text on.
std::string GameSession::StartEngine() {
  if (std::string problem = client->Start(); !problem.empty()) {
    client->Quit();
    return problem;
  }
  // An engine that plays several variants is told which one, unless its init lines already did.
  if (const match::EngineOption* variant = client->FindOption("UCI_Variant")) {
    const bool offered = std::find(variant->vars.begin(), variant->vars.end(), "xiangqi") != variant->vars.end();
    bool told = false;
    // The init lines are searched in lower case, so any spelling of the option name there counts
    // as having told the engine.
    for (const std::string& initLine : config.initLines)
      told |= Lower(initLine).find("uci_variant") != std::string::npos;
    if (offered && !told) client->SetOption(variant->name, "xiangqi");
  }
  if (std::string problem = client->NewGame(false); !problem.empty()) {
    client->Quit();
    return problem;
  }
  return {};
}

// ---- The page's requests ----

// Every change makes the engine's lines stale: they go at once, not when the next search reports.
void GameSession::GameChanged() {
  // Expects the mutex to be held and the line, rulings and clocks to be final, since SaveLocked
  // writes them out from here. The raised versions are what WaitForChange compares, so a change
  // that skips this function does not reach the streams as a new state.
  ++generation;
  ++stateVersion;
  analysisLines.clear();
  analysisPly = line.Cursor();
  ++analysisVersion;
  hint = HintState{};
  SaveLocked();
  workerWake.notify_all();
  eventsWake.notify_all();
}

match::Ruling GameSession::RulingLocked() const {
  // A resignation, agreed draw or loss on time belongs to the last position only. With the cursor
  // further back, the referee's verdict on that ply is given instead.
  return forcedRuling && line.AtEnd() ? *forcedRuling : line.RulingAt(line.Cursor());
}

// Gives a value only while a clock is really running: a game against the engine with a clock
// limit, at its last move and undecided.
std::optional<std::chrono::milliseconds> GameSession::ClockLeftLocked() {
  if (settings.mode != SessionMode::Play || settings.limit.kind != LimitKind::Clock || !line.AtEnd())
    return std::nullopt;
  if (RulingLocked().outcome != match::Outcome::None) return std::nullopt;
  // clockMs holds the time at the start of the turn and is not changed here. With 60000 stored and
  // 2500 ms gone the answer is 57500; it can fall below zero.
  const i64 left = clockMs[line.RedToMoveAt(line.Cursor()) ? Red : Black];
  return std::chrono::milliseconds(left) -
         std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - turnStarted);
}

// Turns a used-up clock into a loss for the side to move. Once forcedRuling is set,
// ClockLeftLocked gives nothing, so a second call returns false. The caller has to follow a true
// result with GameChanged.
bool GameSession::FlagFallenLocked() {
  const std::optional<std::chrono::milliseconds> left = ClockLeftLocked();
  if (!left || left->count() > 0) return false;
  const bool red = line.RedToMoveAt(line.Cursor());
  clockMs[red ? Red : Black] = 0;
  forcedRuling = match::Ruling{red ? match::Outcome::BlackWins : match::Outcome::RedWins, match::Ending::LossOnTime,
                               "time forfeit"};
  turnStarted = Clock::now();
  return true;
}

i64 GameSession::GameId() {
  std::lock_guard<std::mutex> lock(mutex);
  return stored.id;
}

// Rebuilds the whole stored game at each change and hands it to the library. Expects the mutex to
// be held; without a library it does nothing.
void GameSession::SaveLocked() {
  if (library == nullptr) return;
  const match::Ruling ruling = RulingLocked();
  const std::string engineName = config.name.empty() ? "engine" : config.name;
  const bool playing = settings.mode == SessionMode::Play;
  stored.red = playing && settings.engineRed ? engineName : "player";
  stored.black = playing && !settings.engineRed ? engineName : "player";
  stored.level = playing ? LevelText(settings) : "";
  stored.result = match::ResultText(ruling.outcome);
  stored.reason = ruling.reason;
  stored.opening = OpeningName(line);
  stored.startFen = line.StartFen();
  stored.plies = i64(line.Moves().size());
  nlohmann::json moves = nlohmann::json::array();
  for (const ShownMove& move : line.Moves()) {
    nlohmann::json entry = {{"move", move.move}};
    // Engine and score fields are written only where they apply. Resume relies on this: it takes a
    // missing "engine" as false and the presence of "score" as hasScore.
    if (move.byEngine) entry.update({{"engine", true}, {"timeMs", move.timeMs}});
    if (move.hasScore) entry.update({{"score", move.score}, {"depth", move.depth}});
    moves.push_back(entry);
  }
  // The running turn is taken off a copy, so saving charges nothing to the live clock. The saved
  // time is not allowed below zero.
  i64 left[2] = {clockMs[0], clockMs[1]};
  if (const std::optional<std::chrono::milliseconds> running = ClockLeftLocked()) {
    left[line.RedToMoveAt(line.Cursor()) ? Red : Black] = std::max<i64>(running->count(), 0);
  }
  stored.record = {{"moves", moves},
                   {"cursor", line.Cursor()},
                   {"settings", SettingsJsonLocked()},
                   {"clock", {{"red", left[Red]}, {"black", left[Black]}}}};
  if (forcedRuling) {
    stored.record["forced"] = {{"outcome", OutcomeText(forcedRuling->outcome)},
                               {"ending", match::EndingName(forcedRuling->ending)},
                               {"reason", forcedRuling->reason}};
  }
  libraryError = library->Save(stored);
}

// Replays the saved moves on a separate line, so a bad FEN or move returns before any member has
// changed. Names and FENs are not in the record; Play works them out again.
std::string GameSession::Resume(const StoredGame& saved) {
  std::lock_guard<std::mutex> lock(mutex);
  const nlohmann::json& record = saved.record;
  GameLine resumed;
  if (std::string problem = resumed.Reset(saved.startFen); !problem.empty()) return "the saved game's FEN: " + problem;
  for (const nlohmann::json& entry : record.value("moves", nlohmann::json::array())) {
    ShownMove details;
    details.byEngine = entry.value("engine", false);
    details.timeMs = entry.value("timeMs", i64(0));
    details.hasScore = entry.contains("score");
    details.score = entry.value("score", 0);
    details.depth = entry.value("depth", 0);
    if (std::string problem = resumed.Play(entry.value("move", ""), details); !problem.empty()) {
      return "the saved game's move " + std::to_string(resumed.Moves().size() + 1) + ": " + problem;
    }
  }
  resumed.Goto(record.value("cursor", resumed.Moves().size()));
  // Settings that this engine no longer takes are left at its defaults.
  if (record.contains("settings")) {
    // Each setting is applied in a call of its own and the answer is not looked at, so one that is
    // refused does not stop the rest. This comes before the clock is read, because a missing clock
    // value falls back to settings.limit.baseMs.
    for (const auto& [key, value] : record["settings"].items()) ConfigureLocked({{key, value}});
  }
  line = std::move(resumed);
  // Keeps the saved game's id, so GameId goes on naming the same game.
  stored = saved;
  forcedRuling.reset();
  if (record.contains("forced")) {
    const json& forced = record["forced"];
    forcedRuling = match::Ruling{OutcomeNamed(forced.value("outcome", "")),
                                 match::EndingNamed(forced.value("ending", "")), forced.value("reason", "")};
  }
  if (record.contains("clock")) {
    clockMs[Red] = record["clock"].value("red", settings.limit.baseMs);
    clockMs[Black] = record["clock"].value("black", settings.limit.baseMs);
  }
  // The time the server was away is charged to no one.
  turnStarted = Clock::now();
  analysisScores.clear();
  GameChanged();
  return {};
}

std::string GameSession::NewGame(const std::optional<std::string>& fen) {
  std::lock_guard<std::mutex> lock(mutex);
  // Reset leaves the line alone when it refuses the FEN, so returning here keeps the current game.
  if (std::string problem = line.Reset(fen ? *fen : std::string(StartFen)); !problem.empty()) return problem;
  // The game left behind stays in the library; an empty one is used again.
  if (stored.plies > 0) stored = StoredGame{};
  // An engine that failed is started afresh for the new game; the worker leaves it alone then.
  if (!engineError.empty()) {
    client->Quit();
    // The options recorded as applied belonged to the engine just ended, so they are forgotten
    // before the new start.
    appliedOptions.clear();
    if (std::string problem = StartEngine(); !problem.empty()) {
      engineError = "the engine did not start again: " + problem;
      GameChanged();
      return engineError;
    }
    engineError.clear();
  }
  forcedRuling.reset();
  analysisScores.clear();
  clockMs[0] = clockMs[1] = settings.limit.baseMs;
  turnStarted = Clock::now();
  GameChanged();
  return {};
}

std::string GameSession::PlayMove(const std::string& move, std::optional<std::size_t> ply) {
  std::lock_guard<std::mutex> lock(mutex);
  // Four characters are also what the PGN writer indexes in a move.
  if (move.size() != 4) return "a move is four characters, as h2e2";
  if (ply && *ply > line.Moves().size()) return "there is no ply " + std::to_string(*ply);
  // A move sent for a board that has changed since (another page, the engine) is not played:
  // it would replace moves its sender never saw.
  if (ply && *ply != line.Cursor()) {
    return "the game has changed since that board was shown: the move was not played; the board shows the game now";
  }
  // The flag is tested before the move, so a move sent after time ran out is not played. The loss
  // still has to be saved and shown, hence GameChanged on this refusal.
  if (FlagFallenLocked()) {
    GameChanged();
    return "the game is over: " + std::string(line.RedToMoveAt(line.Cursor()) ? "red's" : "black's") + " time ran out";
  }
  const std::size_t at = line.Cursor();
  if (forcedRuling && at == line.Moves().size()) return "the game is over";
  // Read before the move is played, because afterwards the cursor stands on the other side's turn
  // and ChargeClock needs the side that moved.
  const bool redMoves = line.RedToMoveAt(at);
  if (settings.mode == SessionMode::Play && redMoves == settings.engineRed) return "it is the engine's move";
  const std::size_t before = line.Cursor();
  const std::size_t length = line.Moves().size();
  line.Goto(at);
  if (std::string problem = line.Play(move); !problem.empty()) {
    line.Goto(before);
    return problem;
  }
  // A move played earlier in the game replaces its end, and a loss on time with it.
  if (at < length) forcedRuling.reset();
  // Comes after the reset above, since it may itself set a loss on time that the reset would wipe
  // out.
  ChargeClock(redMoves);
  GameChanged();
  return {};
}

std::string GameSession::TakeBack() {
  std::lock_guard<std::mutex> lock(mutex);
  std::size_t plies = line.Cursor();
  if (plies == 0) return "there is no move to take back";
  // Against the engine the player's own move goes too, so that it is the player's turn again.
  std::size_t count = 1;
  // If the player is red and the cursor is at ply 2, red is to move and both moves go. At ply 1
  // the engine is still to answer, so only the player's move goes.
  if (settings.mode == SessionMode::Play && line.RedToMoveAt(plies) != settings.engineRed && plies >= 2) count = 2;
  // Counted from the cursor, so moves behind it are dropped as well.
  line.Truncate(plies - count);
  forcedRuling.reset();
  // Scores are keyed by ply: with 4 moves left, entries from 5 upward are erased and the earlier
  // ones stay.
  for (auto it = analysisScores.lower_bound(line.Moves().size() + 1); it != analysisScores.end();)
    it = analysisScores.erase(it);
  // Only the current turn starts again; time already taken from clockMs is not given back.
  turnStarted = Clock::now();
  GameChanged();
  return {};
}

std::string GameSession::Goto(std::size_t ply) {
  std::lock_guard<std::mutex> lock(mutex);
  if (ply > line.Moves().size()) return "there is no ply " + std::to_string(ply);
  // turnStarted is left as it is, so looking back does not stop the clock: the time counts once
  // the cursor is at the end again.
  line.Goto(ply);
  GameChanged();
  return {};
}

std::string GameSession::ImportPgn(const std::string& pgn) {
  GameLine imported;
  // The text is parsed and replayed before the mutex is taken, so a long game does not hold up
  // other threads, and a failure leaves the session unchanged.
  if (std::string problem = ReadGamePgn(pgn, imported); !problem.empty()) return problem;
  std::lock_guard<std::mutex> lock(mutex);
  line = std::move(imported);
  // A game read in is a game of its own in the library.
  stored = StoredGame{};
  forcedRuling.reset();
  analysisScores.clear();
  // A game read in is looked at, not played on at once.
  if (settings.mode == SessionMode::Play) settings.mode = SessionMode::Free;
  GameChanged();
  return {};
}

std::string GameSession::ExportPgn(std::string_view formatName) {
  const std::optional<MoveFormat> format = MoveFormatNamed(formatName);
  std::lock_guard<std::mutex> lock(mutex);
  PgnHeader header;
  const std::string engineName = config.name.empty() ? "engine" : config.name;
  const bool playing = settings.mode == SessionMode::Play;
  header.red = playing && settings.engineRed ? engineName : "player";
  header.black = playing && !settings.engineRed ? engineName : "player";
  // The year, month and day are cut out by position, so "2027-01-04" becomes "2027.01.04". A game
  // without a creation time gets today's date.
  header.date = stored.created.size() >= 10 ? stored.created.substr(0, 4) + "." + stored.created.substr(5, 2) + "." +
                                                  stored.created.substr(8, 2)
                                            : LocalTime("%Y.%m.%d");
  // Judged at the last move wherever the cursor stands, because the PGN holds the whole game;
  // RulingLocked would follow the cursor.
  const match::Ruling ruling = forcedRuling ? *forcedRuling : line.RulingAt(line.Moves().size());
  header.result = match::ResultText(ruling.outcome);
  if (ruling.outcome != match::Outcome::None) {
    header.reason = ruling.reason;
    header.termination = ruling.ending == match::Ending::LossOnTime ? "time forfeit" : "normal";
  }
  header.opening = OpeningName(line);
  // An unknown format name falls back to ICCS rather than failing.
  return WriteGamePgn(header, line, format.value_or(MoveFormat::Iccs));
}

std::string GameSession::Resign() {
  std::lock_guard<std::mutex> lock(mutex);
  if (!line.AtEnd() || RulingLocked().outcome != match::Outcome::None)
    return "only a game that goes on can be resigned, at its last move";
  // Against the engine the player resigns; by hand, the side to move.
  const bool redResigns = settings.mode == SessionMode::Play ? !settings.engineRed : line.RedToMoveAt(line.Cursor());
  forcedRuling = match::Ruling{redResigns ? match::Outcome::BlackWins : match::Outcome::RedWins,
                               match::Ending::Resignation, redResigns ? "red resigned" : "black resigned"};
  GameChanged();
  return {};
}

std::string GameSession::OfferDraw() {
  std::lock_guard<std::mutex> lock(mutex);
  if (settings.mode != SessionMode::Play) return "a draw is offered to the engine in a game against it";
  if (!line.AtEnd() || RulingLocked().outcome != match::Outcome::None) return "the game is over";
  // The loop runs through the whole game, so the pointer ends at the latest engine move that has a
  // score.
  const ShownMove* lastEngineMove = nullptr;
  for (const ShownMove& move : line.Moves()) {
    if (move.byEngine && move.hasScore) lastEngineMove = &move;
  }
  // Its own score, from its side: it takes the draw when it stands no better than level.
  if (lastEngineMove == nullptr || lastEngineMove->score > 0) {
    return (config.name.empty() ? std::string("the engine") : config.name) + " declines the draw";
  }
  forcedRuling = match::Ruling{match::Outcome::Draw, match::Ending::DrawAgreed, "draw agreed"};
  GameChanged();
  return {};
}

std::string GameSession::MoveNow() {
  std::lock_guard<std::mutex> lock(mutex);
  if (status != "thinking") return "the engine is not thinking";
  // Only leaves a request under the mutex. The game itself has not changed, so GameChanged is not
  // called and the search is not made stale.
  moveNowAsked = true;
  return {};
}

// Called after the move is on the line, with the side that made it. With 3000 ms left and an
// increment of 2000, a move of 1000 ms leaves 4000; one of 3500 ms gives -500, which is a loss
// with the clock set to 0 and no increment.
void GameSession::ChargeClock(bool redMoved) {
  const Clock::time_point now = Clock::now();
  if (settings.mode == SessionMode::Play && settings.limit.kind == LimitKind::Clock) {
    i64& left = clockMs[redMoved ? Red : Black];
    left -= std::chrono::duration_cast<std::chrono::milliseconds>(now - turnStarted).count();
    if (left < 0 && line.AtEnd()) {
      forcedRuling = match::Ruling{redMoved ? match::Outcome::BlackWins : match::Outcome::RedWins,
                                   match::Ending::LossOnTime, "time forfeit"};
      left = 0;
    } else {
      left += settings.limit.incrementMs;
    }
  }
  // Restarted in every mode, so the next turn is measured from this move.
  turnStarted = now;
}

// Sleeps until a version differs from the one the caller has seen, the time is up or the session
// closes. Several changes in between arrive as one, since only the latest versions are compared
// and handed back. False means a timeout or closing.
bool GameSession::WaitForChange(u64& stateSeen, u64& analysisSeen, std::chrono::milliseconds timeout,
                                bool& stateChanged, bool& analysisChanged) {
  std::unique_lock<std::mutex> lock(mutex);
  const bool changed = eventsWake.wait_for(
      lock, timeout, [&] { return quitting || stateVersion != stateSeen || analysisVersion != analysisSeen; });
  stateChanged = stateVersion != stateSeen;
  analysisChanged = analysisVersion != analysisSeen;
  stateSeen = stateVersion;
  analysisSeen = analysisVersion;
  // Set after a timeout as well, so a caller that keeps waiting counts as present even when
  // nothing happens.
  lastSeen = Clock::now();
  return changed && !quitting;
}

// Each call needs one StreamClosed to match it; a count that stays above zero keeps IdleLongerThan
// from ever returning true.
void GameSession::StreamOpened() {
  std::lock_guard<std::mutex> lock(mutex);
  ++openStreams;
  lastSeen = Clock::now();
}

void GameSession::StreamClosed() {
  std::lock_guard<std::mutex> lock(mutex);
  --openStreams;
  lastSeen = Clock::now();
}

// An open stream rules out idleness however long ago lastSeen was. After the last one closes, the
// limit runs from that moment, because StreamClosed renews lastSeen.
bool GameSession::IdleLongerThan(std::chrono::seconds limit) {
  std::lock_guard<std::mutex> lock(mutex);
  return openStreams == 0 && Clock::now() - lastSeen > limit;
}

}  // namespace zem::gui
