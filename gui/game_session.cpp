// A game session: its engine started and ended, the page's requests on the game, the event streams.
#include "gui/game_session.h"

#include <algorithm>
#include <ctime>

#include "book/game_reader.h"
#include "gui/engine_settings.h"
#include "match/report/pgn_writer.h"

namespace zem::gui {

using nlohmann::json;
using match::Clock;

GameSession::GameSession(match::EngineConfig engineConfig)
    : config(std::move(engineConfig)), turnStarted(Clock::now()), lastSeen(Clock::now()) {}

GameSession::~GameSession() { Close(); }

void GameSession::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    quitting = true;
  }
  workerWake.notify_all();
  eventsWake.notify_all();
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
  worker = std::thread([this] { Work(); });
  return {};
}

std::string GameSession::StartEngine() {
  if (std::string problem = client->Start(); !problem.empty()) {
    client->Quit();
    return problem;
  }
  // An engine that plays several variants is told which one, unless its init lines already did.
  if (const match::EngineOption* variant = client->FindOption("UCI_Variant")) {
    const bool offered = std::find(variant->vars.begin(), variant->vars.end(), "xiangqi") != variant->vars.end();
    bool told = false;
    for (const std::string& initLine : config.initLines) told |= Lower(initLine).find("uci_variant") != std::string::npos;
    if (offered && !told) client->SetOption(variant->name, "xiangqi");
  }
  if (std::string problem = client->NewGame(false); !problem.empty()) {
    client->Quit();
    return problem;
  }
  return {};
}

// ---- The page's requests ----

void GameSession::GameChanged() {
  ++generation;
  ++stateVersion;
  workerWake.notify_all();
  eventsWake.notify_all();
}

std::string GameSession::NewGame(const std::optional<std::string>& fen) {
  std::lock_guard<std::mutex> lock(mutex);
  if (std::string problem = line.Reset(fen ? *fen : std::string(StartFen)); !problem.empty()) return problem;
  // An engine that failed is started afresh for the new game; the worker leaves it alone then.
  if (!engineError.empty()) {
    client->Quit();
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
  if (move.size() != 4) return "a move is four characters, as h2e2";
  if (ply && *ply > line.Moves().size()) return "there is no ply " + std::to_string(*ply);
  const std::size_t at = ply ? *ply : line.Cursor();
  if (forcedRuling && at == line.Moves().size()) return "the game is over";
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
  if (settings.mode == SessionMode::Play && line.RedToMoveAt(plies) != settings.engineRed && plies >= 2) count = 2;
  line.Truncate(plies - count);
  forcedRuling.reset();
  for (auto it = analysisScores.lower_bound(line.Moves().size() + 1); it != analysisScores.end();) it = analysisScores.erase(it);
  turnStarted = Clock::now();
  GameChanged();
  return {};
}

std::string GameSession::Goto(std::size_t ply) {
  std::lock_guard<std::mutex> lock(mutex);
  if (ply > line.Moves().size()) return "there is no ply " + std::to_string(ply);
  line.Goto(ply);
  GameChanged();
  return {};
}

std::string GameSession::ImportPgn(const std::string& pgn) {
  const std::vector<GameText> games = parsePgn(pgn);
  if (games.empty()) return "no game in the PGN text";
  const GameText& game = games.front();
  GameLine imported;
  if (std::string problem = imported.Reset(game.fen.empty() ? std::string(StartFen) : game.fen); !problem.empty()) {
    return "the PGN's FEN: " + problem;
  }
  for (const GameMove& move : game.moves) {
    const std::string text = normalizeMoveText(move.text);
    if (text.empty()) return "the PGN's move \"" + move.text + "\" is not a coordinate move";
    if (std::string problem = imported.Play(text); !problem.empty()) {
      return "the PGN's move " + std::to_string(imported.Moves().size() + 1) + ": " + problem;
    }
  }
  std::lock_guard<std::mutex> lock(mutex);
  line = std::move(imported);
  forcedRuling.reset();
  analysisScores.clear();
  // A game read in is looked at, not played on at once.
  if (settings.mode == SessionMode::Play) settings.mode = SessionMode::Free;
  GameChanged();
  return {};
}

std::string GameSession::ExportPgn() {
  std::lock_guard<std::mutex> lock(mutex);
  match::GameRecord record;
  record.opening.fen = line.StartFen();
  const std::string engineName = config.name.empty() ? "engine" : config.name;
  const bool playing = settings.mode == SessionMode::Play;
  record.redName = playing && settings.engineRed ? engineName : "player";
  record.blackName = playing && !settings.engineRed ? engineName : "player";
  for (const ShownMove& shown : line.Moves()) {
    record.moves.push_back({shown.move, shown.hasScore, shown.score, shown.depth, shown.timeMs});
  }
  const match::Ruling ruling = forcedRuling ? *forcedRuling : line.RulingAt(line.Moves().size());
  record.outcome = ruling.outcome;
  record.reason = ruling.reason;
  if (forcedRuling) record.termination = match::Termination::TimeForfeit;
  match::PgnContext context;
  context.event = "zemtool gui";
  const std::time_t now = std::time(nullptr);
  std::tm day{};
  char date[16];
  if (::localtime_r(&now, &day) != nullptr && std::strftime(date, sizeof date, "%Y.%m.%d", &day) > 0) context.date = date;
  return match::FormatPgn(record, context);
}

std::string GameSession::MoveNow() {
  std::lock_guard<std::mutex> lock(mutex);
  if (status != "thinking") return "the engine is not thinking";
  moveNowAsked = true;
  return {};
}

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
  turnStarted = now;
}

bool GameSession::WaitForChange(u64& stateSeen, u64& analysisSeen, std::chrono::milliseconds timeout,
                                bool& stateChanged, bool& analysisChanged) {
  std::unique_lock<std::mutex> lock(mutex);
  const bool changed = eventsWake.wait_for(lock, timeout, [&] {
    return quitting || stateVersion != stateSeen || analysisVersion != analysisSeen;
  });
  stateChanged = stateVersion != stateSeen;
  analysisChanged = analysisVersion != analysisSeen;
  stateSeen = stateVersion;
  analysisSeen = analysisVersion;
  lastSeen = Clock::now();
  return changed && !quitting;
}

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

bool GameSession::IdleLongerThan(std::chrono::seconds limit) {
  std::lock_guard<std::mutex> lock(mutex);
  return openStreams == 0 && Clock::now() - lastSeen > limit;
}

}  // namespace zem::gui
