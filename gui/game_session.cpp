/*
 * Runs one game between a page and an engine. Requests that alter the game or its settings do so
 * under one mutex and raise `generation`; a single worker thread waits for that, picks a job with
 * WantedJob and runs one search in RunJob, which does not hold the mutex while it reads from the
 * engine. A search whose generation is no longer current is stopped and its move dropped.
 * `stateVersion` and `analysisVersion` tell waiting event streams that State or Analysis has
 * something new. Start must succeed before a request uses the engine, and Close joins the worker
 * before it quits the engine.
 */
#include "gui/game_session.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "book/game_reader.h"
#include "gui/notation.h"
#include "match/pgn_writer.h"

namespace zem::gui {

using nlohmann::json;
using match::Clock;

namespace {

constexpr int MaxMultiPv = 5;
// How long the worker waits for an engine line before it looks at the game again.
constexpr auto PollInterval = std::chrono::milliseconds(40);
// An engine that overruns a fixed time by this much is told to stop, then given up on.
constexpr i64 OverrunMs = 5000;
// The engine's options a page may set: strength and resources, never files or protocol switches.
constexpr const char* SettableOptions[] = {"pruning", "knowledge", "skill level", "threads", "hash", "hashsize"};

std::string Lower(std::string text) {
  // The cast matters: tolower has undefined behaviour for a negative char, which a byte above 127
  // can be.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Compares the whole name without regard to case, so "Hash" matches but a longer name that
// contains it does not. Entries in SettableOptions must be lower case to match at all.
bool Settable(const std::string& name) {
  const std::string lower = Lower(name);
  for (const char* allowed : SettableOptions) {
    if (lower == allowed) return true;
  }
  return false;
}

// Empty when the value is one the engine announced for the option.
std::string CheckOptionValue(const match::EngineOption& option, const std::string& value) {
  if (option.type == "combo") {
    if (std::find(option.vars.begin(), option.vars.end(), value) != option.vars.end()) return {};
    return "\"" + value + "\" is not a value of " + option.name;
  }
  if (option.type == "spin") {
    // stoll stops at the first character that is not part of the number, so `used` is compared
    // with the length: "12ab" gives used 2 of 4 and is refused. Text without a number, or one too
    // big for long long, throws and ends at the same message.
    try {
      std::size_t used = 0;
      const long long n = std::stoll(value, &used);
      if (used == value.size() && n >= option.min && n <= option.max) return {};
    } catch (const std::exception&) {
    }
    return option.name + " takes a whole number from " + std::to_string(option.min) + " to " + std::to_string(option.max);
  }
  if (option.type == "check") {
    if (value == "true" || value == "false") return {};
    return option.name + " takes true or false";
  }
  // Options of other types, such as a string or a button, are refused here even when their name is
  // on the list.
  return option.name + " cannot be set from the page";
}

// A combo's values for the page: weakest first when they are the usual steps of a level, else
// as announced.
std::vector<std::string> LevelValues(const match::EngineOption& option) {
  constexpr std::string_view Ladder[] = {"none", "small", "medium", "large"};
  // The value's place in Ladder, without regard to case, or -1 when it is not a step there.
  auto rank = [&](const std::string& value) {
    for (std::size_t i = 0; i < std::size(Ladder); ++i) {
      if (Lower(value) == Ladder[i]) return int(i);
    }
    return -1;
  };
  std::vector<std::string> values = option.vars;
  // "Large", "None", "Small" becomes "None", "Small", "Large". A single value outside Ladder
  // leaves the whole list in the engine's order, since its place among the others is unknown.
  if (std::all_of(values.begin(), values.end(), [&](const std::string& v) { return rank(v) >= 0; })) {
    std::sort(values.begin(), values.end(), [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
  }
  return values;
}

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

const char* ModeText(SessionMode mode) {
  return mode == SessionMode::Analyse ? "analyse" : mode == SessionMode::Free ? "free" : "play";
}

const char* LimitText(LimitKind kind) {
  return kind == LimitKind::Depth ? "depth" : kind == LimitKind::Clock ? "clock" : "movetime";
}

// A whole number from the page within its bounds.
bool ReadBounded(const json& value, i64 low, i64 high, i64& out) {
  // A fraction or a number in quotes is refused here. On failure `out` keeps its old value.
  if (!value.is_number_integer()) return false;
  const i64 n = value.get<i64>();
  if (n < low || n > high) return false;
  out = n;
  return true;
}

// The moves of the line that are legal one after the other, in ranks 0..9, with their names.
AnalysisLine ReadLine(const match::SearchInfo& info, const std::string& fen, const match::EngineClient& client) {
  AnalysisLine line;
  line.info = info;
  Position position;
  position.loadFen(fen);
  // Stops at the first word that is not a legal move and keeps the moves before it, so a damaged
  // or cut line still shows its good part. At most 32 moves are kept.
  for (const std::string& word : info.pv) {
    if (line.moves.size() >= 32) break;
    const std::string move = client.FromEngineMove(word);
    const Move m = textToMove(move);
    if (move.empty() || !position.isValidMove(m)) break;
    const std::string name = ChineseMoveName(position, m);
    if (!position.makeMove(m)) break;
    line.moves.push_back(move);
    line.names.push_back(name);
    // The history is short; a long line starts a new root so that it never fills.
    if (position.historyCount > 100) position.startHistory();
  }
  return line;
}

}  // namespace

GameSession::GameSession(match::EngineConfig engineConfig)
    : config(std::move(engineConfig)), turnStarted(Clock::now()), lastSeen(Clock::now()) {}

GameSession::~GameSession() { Close(); }

// The flag is set under the mutex so that a thread between testing its wait condition and going to
// sleep cannot miss it. The worker is joined before Quit because it uses the client. The joinable
// test lets the destructor call this again after an explicit Close, or when Start never ran.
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

// The worker is started last, once the client, levels and clocks are set, so these writes need no
// lock against it. If the engine does not start, there is no thread. Combo levels begin at the
// engine's own defaults, so the page has a current value to show.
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

// Shared by Start and by NewGame after a failure. Each failing path quits the client before it
// returns the reason.
std::string GameSession::StartEngine() {
  if (std::string problem = client->Start(); !problem.empty()) {
    client->Quit();
    return problem;
  }
  // An engine that plays several variants is told which one, unless its init lines already did.
  if (const match::EngineOption* variant = client->FindOption("UCI_Variant")) {
    const bool offered = std::find(variant->vars.begin(), variant->vars.end(), "xiangqi") != variant->vars.end();
    bool told = false;
    // The init lines are searched in lower case, so the option is found however its name is
    // capitalised there.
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
  // Callers hold the mutex. The new generation makes a running search stale and lets the worker
  // look for a new job; the new state version makes the event streams report the change.
  ++generation;
  ++stateVersion;
  workerWake.notify_all();
  eventsWake.notify_all();
}

std::string GameSession::NewGame(const std::optional<std::string>& fen) {
  std::lock_guard<std::mutex> lock(mutex);
  // Done first, so a refused FEN changes neither the game nor the engine.
  if (std::string problem = line.Reset(fen ? *fen : std::string(StartFen)); !problem.empty()) return problem;
  // An engine that failed is started afresh for the new game; the worker leaves it alone then.
  if (!engineError.empty()) {
    client->Quit();
    // A restarted engine has none of the values sent before. With the record emptied, ApplyOptions
    // sends them all again before the next search.
    appliedOptions.clear();
    if (std::string problem = StartEngine(); !problem.empty()) {
      engineError = "the engine did not start again: " + problem;
      GameChanged();
      return engineError;
    }
    engineError.clear();
  }
  forcedRuling.reset();
  // The scores are keyed by ply, so those of the old game would otherwise appear beside the new
  // game's moves.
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
  // A loss on time closes only the end of the game; a move from an earlier ply is still allowed
  // and starts another continuation.
  if (forcedRuling && at == line.Moves().size()) return "the game is over";
  const bool redMoves = line.RedToMoveAt(at);
  if (settings.mode == SessionMode::Play && redMoves == settings.engineRed) return "it is the engine's move";
  const std::size_t before = line.Cursor();
  const std::size_t length = line.Moves().size();
  // GameLine plays at its cursor, so the cursor goes to the wanted ply first and is put back if
  // the move is refused.
  line.Goto(at);
  if (std::string problem = line.Play(move); !problem.empty()) {
    line.Goto(before);
    return problem;
  }
  // A move played earlier in the game replaces its end, and a loss on time with it.
  if (at < length) forcedRuling.reset();
  // Called after the move is on the line, with the side read before it, because the cursor now
  // stands at the other side's turn.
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
  // With the engine as black and the cursor at ply 2, red is to move, so two moves go and the game
  // is back at ply 0. At ply 1 the engine has not answered yet, so only the player's move goes. An
  // engine that opened as red has just one move to lose at ply 1.
  if (settings.mode == SessionMode::Play && line.RedToMoveAt(plies) != settings.engineRed && plies >= 2) count = 2;
  line.Truncate(plies - count);
  forcedRuling.reset();
  // A score belongs to the position after that many moves. With 2 moves left, keys 0 to 2 still
  // hold and those from 3 on describe positions that are gone.
  for (auto it = analysisScores.lower_bound(line.Moves().size() + 1); it != analysisScores.end();) it = analysisScores.erase(it);
  turnStarted = Clock::now();
  GameChanged();
  return {};
}

std::string GameSession::Goto(std::size_t ply) {
  std::lock_guard<std::mutex> lock(mutex);
  if (ply > line.Moves().size()) return "there is no ply " + std::to_string(ply);
  line.Goto(ply);
  // Moving the cursor counts as a change too, so that an analysis stops and starts again on the
  // position now shown.
  GameChanged();
  return {};
}

// The first game is replayed into a separate GameLine before the mutex is taken. Text that fails
// anywhere leaves the session's game untouched, and the worker is not held up by the parsing.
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
      // The refused move has not been added, so its number is the count so far plus one. The count
      // is in plies: black's first reply is move 2.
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
  // The engine is named only in play mode; in the other modes both sides are "player".
  record.redName = playing && settings.engineRed ? engineName : "player";
  record.blackName = playing && !settings.engineRed ? engineName : "player";
  for (const ShownMove& shown : line.Moves()) {
    record.moves.push_back({shown.move, shown.hasScore, shown.score, shown.depth, shown.timeMs});
  }
  // The result is that of the whole game, wherever the cursor stands. A loss on time comes first,
  // because the referee knows only the moves.
  const match::Ruling ruling = forcedRuling ? *forcedRuling : line.RulingAt(line.Moves().size());
  record.outcome = ruling.outcome;
  record.reason = ruling.reason;
  if (forcedRuling) record.termination = match::Termination::TimeForfeit;
  match::PgnContext context;
  context.event = "zemtool gui";
  const std::time_t now = std::time(nullptr);
  std::tm day{};
  char date[16];
  // localtime_r fills a local struct, whereas localtime shares one buffer between threads. If
  // either call fails, the context keeps its own default date.
  if (::localtime_r(&now, &day) != nullptr && std::strftime(date, sizeof date, "%Y.%m.%d", &day) > 0) context.date = date;
  return match::FormatPgn(record, context);
}

std::string GameSession::Configure(const json& request) {
  if (!request.is_object()) return "settings are a JSON object";
  std::lock_guard<std::mutex> lock(mutex);
  // Changes are gathered in a copy and an error returns before it is assigned, so a request with
  // one bad key changes nothing, even if the keys before it were good.
  SessionSettings next = settings;
  for (const auto& [key, value] : request.items()) {
    if (key == "mode") {
      const std::string mode = value.is_string() ? value.get<std::string>() : "";
      if (mode == "play") {
        next.mode = SessionMode::Play;
      } else if (mode == "analyse") {
        next.mode = SessionMode::Analyse;
      } else if (mode == "free") {
        next.mode = SessionMode::Free;
      } else {
        return "mode is play, analyse or free";
      }
    } else if (key == "engineSide") {
      const std::string side = value.is_string() ? value.get<std::string>() : "";
      if (side != "red" && side != "black") return "engineSide is red or black";
      next.engineRed = side == "red";
    } else if (key == "limit") {
      if (!value.is_object() || !value.contains("kind") || !value["kind"].is_string()) return "limit needs a kind";
      const std::string kind = value["kind"].get<std::string>();
      i64 n = 0;
      if (kind == "movetime") {
        // The key is tested first because operator[] on a const json object requires the key to
        // exist.
        if (!value.contains("ms") || !ReadBounded(value["ms"], 50, 3600000, n)) return "movetime is 50 ms to an hour";
        next.limit.kind = LimitKind::MoveTime;
        next.limit.moveTimeMs = n;
      } else if (kind == "depth") {
        if (!value.contains("depth") || !ReadBounded(value["depth"], 1, 64, n)) return "depth is 1 to 64";
        next.limit.kind = LimitKind::Depth;
        next.limit.depth = i32(n);
      } else if (kind == "clock") {
        i64 increment = 0;
        if (!value.contains("base") || !ReadBounded(value["base"], 1000, 36000000, n)) return "the clock's base is 1 s to 10 h";
        if (!value.contains("inc") || !ReadBounded(value["inc"], 0, 600000, increment)) return "the increment is 0 to 600 s";
        next.limit.kind = LimitKind::Clock;
        next.limit.baseMs = n;
        next.limit.incrementMs = increment;
      } else {
        return "limit kind is movetime, depth or clock";
      }
    } else if (key == "levels") {
      if (!value.is_object()) return "levels are an object of option names and values";
      for (const auto& [name, optionValue] : value.items()) {
        const match::EngineOption* option = client->FindOption(name);
        if (option == nullptr) return "the engine has no option \"" + name + "\"";
        if (!Settable(option->name)) return option->name + " cannot be set from the page";
        std::string text;
        if (optionValue.is_string()) {
          text = optionValue.get<std::string>();
        } else if (optionValue.is_number_integer()) {
          text = std::to_string(optionValue.get<i64>());
        } else if (optionValue.is_boolean()) {
          text = optionValue.get<bool>() ? "true" : "false";
        } else {
          return "the value of " + option->name + " must be text, a number or true/false";
        }
        if (std::string problem = CheckOptionValue(*option, text); !problem.empty()) return problem;
        // Stored under the engine's own spelling of the name, which is the name ApplyOptions
        // sends.
        next.levels[option->name] = text;
      }
    } else if (key == "multiPv") {
      const match::EngineOption* option = client->FindOption("MultiPV");
      // An engine that announces a maximum of 500 gets 5 here, and one without the option gets 1.
      // The inner max below keeps the range from being empty if the announced maximum is under 1.
      const i64 most = option ? std::min<i64>(MaxMultiPv, option->max) : 1;
      i64 n = 0;
      if (!ReadBounded(value, 1, std::max<i64>(most, 1), n)) return "multiPv is 1 to " + std::to_string(most) + " for this engine";
      next.multiPv = i32(n);
    } else {
      return "unknown setting \"" + key + "\"";
    }
  }
  // The clocks start afresh when the clock limit is newly chosen or its base changes. A new
  // increment alone leaves the remaining times as they are.
  const bool clockChanged = next.limit.kind == LimitKind::Clock &&
                            (settings.limit.kind != LimitKind::Clock || next.limit.baseMs != settings.limit.baseMs);
  settings = next;
  if (clockChanged) {
    clockMs[0] = clockMs[1] = settings.limit.baseMs;
    turnStarted = Clock::now();
  }
  // These lines were searched under the old settings, and no new search need follow to replace
  // them, as in free mode.
  analysisLines.clear();
  ++analysisVersion;
  GameChanged();
  return {};
}

std::string GameSession::MoveNow() {
  std::lock_guard<std::mutex> lock(mutex);
  if (status != "thinking") return "the engine is not thinking";
  // Only a flag: RunJob sees it when it next polls and sends the stop. The generation is left
  // alone on purpose, since raising it would make the search stale and its answer would be dropped
  // instead of played.
  moveNowAsked = true;
  return {};
}

// The caller holds the mutex and has already played the move. With 10000 ms left, 4000 used and an
// increment of 2000, the mover goes on with 8000. Reaching exactly 0 is not a loss; going below it
// is, and the increment then does not count.
void GameSession::ChargeClock(bool redMoved) {
  const Clock::time_point now = Clock::now();
  if (settings.mode == SessionMode::Play && settings.limit.kind == LimitKind::Clock) {
    i64& left = clockMs[redMoved ? Red : Black];
    left -= std::chrono::duration_cast<std::chrono::milliseconds>(now - turnStarted).count();
    if (left < 0 && line.AtEnd()) {
      forcedRuling = match::Ruling{redMoved ? match::Outcome::BlackWins : match::Outcome::RedWins, "time forfeit"};
      left = 0;
    } else {
      left += settings.limit.incrementMs;
    }
  }
  turnStarted = now;
}

// ---- The engine's side ----

GameSession::Job GameSession::WantedJob() const {
  if (!engineError.empty() || forcedRuling) return Job::None;
  if (settings.mode == SessionMode::Free) return Job::None;
  // RulingAt replays the game from its start, so the cheaper tests come before it.
  if (line.RulingAt(line.Cursor()).outcome != match::Outcome::None) return Job::None;
  if (settings.mode == SessionMode::Analyse) return Job::Analyse;
  // The engine moves only at the end of the game, so stepping back through earlier plies does not
  // make it play there. Analysis has no such condition and follows the cursor.
  if (line.AtEnd() && line.RedToMoveAt(line.Cursor()) == settings.engineRed) return Job::Think;
  return Job::None;
}

void GameSession::Work() {
  u64 started = 0;
  for (;;) {
    Job job = Job::None;
    u64 jobGeneration = 0;
    {
      std::unique_lock<std::mutex> lock(mutex);
      // `started` holds the generation of the last job, so a finished or failed search is not run
      // again on an unchanged game. The wait also goes on while a change leaves nothing for the
      // engine to do.
      workerWake.wait(lock, [&] { return quitting || (generation != started && WantedJob() != Job::None); });
      if (quitting) return;
      // Read under the same lock as the job, so both describe the same state and RunJob can tell
      // later whether it has changed.
      started = jobGeneration = generation;
      job = WantedJob();
    }
    RunJob(job, jobGeneration);
  }
}

// Sends only the values that differ from those last sent. Outside analysis MultiPV is 1, so going
// from 3 analysis lines to play sends it once and the following searches send nothing for it.
void GameSession::ApplyOptions(const SessionSettings& wanted) {
  std::map<std::string, std::string> options = wanted.levels;
  if (const match::EngineOption* multiPv = client->FindOption("MultiPV")) {
    options[multiPv->name] = std::to_string(wanted.mode == SessionMode::Analyse ? wanted.multiPv : 1);
  }
  for (const auto& [name, value] : options) {
    auto found = appliedOptions.find(name);
    if (found != appliedOptions.end() && found->second == value) continue;
    client->SetOption(name, value);
    appliedOptions[name] = value;
  }
}

void GameSession::RunJob(Job job, u64 jobGeneration) {
  match::MoveRequest request;
  SessionSettings wanted;
  std::string fen;
  std::size_t ply = 0;
  i64 deadlineMs = 0;
  i64 stopAtMs = 0;  // a fixed move time that the dialect leaves to the caller's "stop"
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Everything the search needs is copied under this lock, so requests from the page can change
    // the game while the engine works.
    wanted = settings;
    ply = line.Cursor();
    fen = line.FenAtCursor();
    // The engine is told what the match runner tells it: the position after the last capture
    // and the moves since, so that it sees the repetitions.
    match::Referee referee;
    referee.Load(line.StartFen(), line.MovesTo(ply));
    request.fen = referee.RootFen();
    request.moves = referee.MovesSinceRoot();
    request.redToMove = referee.RedToMove();
    if (job == Job::Analyse) {
      request.infinite = true;
    } else if (wanted.limit.kind == LimitKind::MoveTime) {
      request.limit.moveTimeMs = wanted.limit.moveTimeMs;
      // For a move time of 3000 ms the deadline is 8000: past that the engine is told to stop, and
      // past 13000 without an answer it counts as failed. A dialect that needs it gets its stop at
      // 3000 already.
      deadlineMs = wanted.limit.moveTimeMs + OverrunMs;
      if (client->NeedsStopAtMoveTime()) stopAtMs = wanted.limit.moveTimeMs;
    } else if (wanted.limit.kind == LimitKind::Depth) {
      // The deadline stays 0 here, as for analysis, which switches the overrun test off: such a
      // search has no time to be measured against.
      request.limit.depth = wanted.limit.depth;
    } else {
      request.limit.baseMs = wanted.limit.baseMs;
      request.limit.incrementMs = wanted.limit.incrementMs;
      const bool red = request.redToMove;
      // At least 1 ms is sent, so the engine is not given a zero or negative time.
      request.ownMs = std::max<i64>(clockMs[red ? Red : Black], 1);
      request.opponentMs = std::max<i64>(clockMs[red ? Black : Red], 1);
      request.ownIncrementMs = request.opponentIncrementMs = wanted.limit.incrementMs;
      deadlineMs = request.ownMs + OverrunMs;
    }
    status = job == Job::Analyse ? "analysing" : "thinking";
    // Cleared together with the new status, so that a wish to move now meant for an earlier search
    // cannot cut this one short.
    moveNowAsked = false;
    analysisLines.clear();
    analysisPly = ply;
    ++analysisVersion;
    ++stateVersion;
    eventsWake.notify_all();
  }
  ApplyOptions(wanted);
  const Clock::time_point start = Clock::now();
  std::string failure;
  std::string bestMove;
  bool stopSent = false;
  bool stale = false;
  bool pending = false;  // analysis lines read but not yet shown
  match::SearchInfo last;
  if (!client->StartSearch(request)) failure = "the engine's input is closed";
  while (failure.empty()) {
    std::string text;
    // A line is handled as soon as it comes. When none arrives within PollInterval, the code falls
    // through to the checks further down.
    const match::ReadStatus read = client->ReadLine(text, Clock::now() + PollInterval);
    if (read == match::ReadStatus::Closed) {
      // Reaped first, so that the page can say how it ended.
      client->Quit();
      failure = client->ExitDescription().empty() ? "the engine closed its output" : "the engine " + client->ExitDescription();
      break;
    }
    if (read == match::ReadStatus::Line) {
      const std::vector<std::string> words = match::SplitWords(text);
      if (words.empty()) continue;
      if (words[0] == "bestmove" || words[0] == "nobestmove") {
        // A "nobestmove", or a "bestmove" without a move, leaves bestMove empty, which a Think job
        // reports below as no move found.
        if (words[0] == "bestmove" && words.size() > 1) bestMove = client->FromEngineMove(words[1]);
        break;
      }
      if (words[0] != "info") continue;
      const match::SearchInfo info = match::ParseSearchInfo(words);
      // The last scored report of the main line supplies the score and depth stored with the
      // engine's move.
      if (info.multiPv == 1 && info.hasScore) last = info;
      if (info.pv.empty() || info.multiPv > MaxMultiPv) continue;
      AnalysisLine shown = ReadLine(info, fen, *client);
      std::lock_guard<std::mutex> lock(mutex);
      // Lines are kept by their number, not by arrival. If number 3 comes first, the list grows to
      // 3 and the first two entries stay empty; Analysis skips those. The test against MaxMultiPv
      // above bounds this growth.
      if (analysisLines.size() < std::size_t(info.multiPv)) analysisLines.resize(info.multiPv);
      analysisLines[info.multiPv - 1] = std::move(shown);
      pending = true;
      continue;
    }
    // No line waiting: show what was read as one piece, and see whether the search is still wanted.
    std::lock_guard<std::mutex> lock(mutex);
    if (pending) {
      if (!analysisLines.empty() && analysisLines[0].info.hasScore && job == Job::Analyse) {
        const i32 score = analysisLines[0].info.score;
        // The engine scores from the side to move, and the map holds red's view: +50 with black to
        // move is stored as -50.
        analysisScores[ply] = line.RedToMoveAt(ply) ? score : -score;
      }
      ++analysisVersion;
      eventsWake.notify_all();
      pending = false;
    }
    const i64 elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    if (quitting || generation != jobGeneration) stale = true;
    const bool overrun = deadlineMs > 0 && elapsed > deadlineMs;
    const bool timeUp = stopAtMs > 0 && elapsed >= stopAtMs;
    // The stop is sent once, and the loop then reads on until the engine's answer, so that the
    // output of this search is not taken for the next one's.
    if (!stopSent && (stale || moveNowAsked || overrun || timeUp)) {
      client->StopSearch();
      stopSent = true;
    }
    if (overrun && elapsed > deadlineMs + OverrunMs) failure = "the engine did not answer \"stop\"";
  }

  // A move that crossed the stop may be followed by the engine's answer to the stop itself.
  if (failure.empty() && stopSent && !client->Sync(Clock::now() + std::chrono::milliseconds(OverrunMs))) {
    failure = "the engine did not answer \"isready\" after a stop";
  }
  std::lock_guard<std::mutex> lock(mutex);
  status = "idle";
  if (!failure.empty()) {
    // A set engineError keeps WantedJob at None, so the worker leaves the engine alone until
    // NewGame restarts it.
    engineError = failure;
    client->Quit();
  } else if (job == Job::Think && !stale && generation == jobGeneration) {
    ShownMove details;
    details.byEngine = true;
    details.hasScore = last.hasScore;
    details.score = last.score;
    details.depth = last.depth;
    details.timeMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // Read before Play, which moves the cursor on to the other side's turn.
    const bool red = line.RedToMoveAt(line.Cursor());
    if (bestMove.empty()) {
      engineError = "the engine found no move";
    } else if (std::string problem = line.Play(bestMove, details); !problem.empty()) {
      engineError = "the engine played an illegal move (" + bestMove + ")";
    } else {
      if (details.hasScore) analysisScores.erase(line.Cursor());
      ChargeClock(red);
    }
    // The engine's turn is over, by a move or an error, so this counts as a change just like a
    // request from the page.
    ++generation;
  }
  ++stateVersion;
  eventsWake.notify_all();
  workerWake.notify_all();
}

// ---- What the page is sent ----

json GameSession::State() {
  std::lock_guard<std::mutex> lock(mutex);
  return StateLocked();
}

// The caller holds the mutex, so that the game, clocks and engine status in one reply belong
// together.
json GameSession::StateLocked() {
  json state;
  // Replies and events travel on different connections, so the page keeps the newest by this.
  state["version"] = stateVersion;
  state["startFen"] = line.StartFen();
  state["cursor"] = line.Cursor();
  state["fen"] = line.FenAtCursor();
  state["redToMove"] = line.RedToMoveAt(line.Cursor());
  {
    Position position;
    position.loadFen(line.FenAtCursor());
    const Side mover = position.side();
    const int king = position.pieceSquare[kingPiece(mover)];
    // The king's square is written by way of a move from the square to itself: "e0e0" is cut to
    // "e0".
    if (king != 0 && position.isInCheck(mover)) state["checkedKing"] = moveToText(squaresToMove(king, king)).substr(0, 2);
  }
  json moves = json::array();
  for (std::size_t i = 0; i < line.Moves().size(); ++i) {
    const ShownMove& shown = line.Moves()[i];
    json move = {{"move", shown.move}, {"name", shown.name}, {"fen", shown.fenAfter}, {"engine", shown.byEngine}};
    // Ply i is the position before move i, so its side to move is the one that made the move.
    const bool redMoved = line.RedToMoveAt(i);
    if (shown.hasScore) {
      move["score"] = redMoved ? shown.score : -shown.score;  // red's view
      move["depth"] = shown.depth;
    } else if (auto found = analysisScores.find(i + 1); found != analysisScores.end()) {
      // Keyed by the ply after the move, hence i + 1, and already in red's view, so the sign
      // stays. Key 0 is the start position, which has no move and is sent as startScore.
      move["score"] = found->second;
    }
    if (shown.byEngine) move["timeMs"] = shown.timeMs;
    moves.push_back(move);
  }
  state["moves"] = moves;
  if (auto found = analysisScores.find(0); found != analysisScores.end()) state["startScore"] = found->second;
  // A loss on time is unknown to the referee, which would still list moves. It applies at the end
  // of the game only; an earlier ply shows its own moves and verdict.
  state["legal"] = forcedRuling && line.AtEnd() ? std::vector<std::string>{} : line.LegalMovesAtCursor();
  const match::Ruling ruling = forcedRuling && line.AtEnd() ? *forcedRuling : line.RulingAt(line.Cursor());
  state["ruling"] = {{"outcome", OutcomeText(ruling.outcome)}, {"reason", ruling.reason}};
  json limit = {{"kind", LimitText(settings.limit.kind)}, {"ms", settings.limit.moveTimeMs},
                {"depth", settings.limit.depth}, {"base", settings.limit.baseMs}, {"inc", settings.limit.incrementMs}};
  state["settings"] = {{"mode", ModeText(settings.mode)}, {"engineSide", settings.engineRed ? "red" : "black"},
                       {"limit", limit}, {"levels", settings.levels}, {"multiPv", settings.multiPv}};
  json levels = json::array();
  json numbers = json::array();
  for (const match::EngineOption& option : client->Options()) {
    // The same test as in Configure, so the page is not offered an option whose name would be
    // refused.
    if (!Settable(option.name)) continue;
    if (option.type == "combo") {
      levels.push_back({{"name", option.name}, {"values", LevelValues(option)}, {"default", option.defaultValue}});
    } else if (option.type == "spin") {
      numbers.push_back({{"name", option.name}, {"min", option.min}, {"max", option.max}, {"default", option.defaultValue}});
    }
  }
  const match::EngineOption* multiPv = client->FindOption("MultiPV");
  state["engine"] = {{"name", config.name}, {"status", engineError.empty() ? status : "failed"}, {"error", engineError},
                     {"levels", levels}, {"numbers", numbers}, {"maxMultiPv", multiPv ? std::min<i64>(MaxMultiPv, multiPv->max) : 1}};
  if (settings.limit.kind == LimitKind::Clock && settings.mode == SessionMode::Play) {
    const bool running = line.AtEnd() && ruling.outcome == match::Outcome::None;
    const bool redRuns = line.RedToMoveAt(line.Cursor());
    // The running time is taken off a copy: with 60000 ms left and 2500 since the turn began, the
    // page gets 57500. clockMs itself changes only when the move is charged, or the time would be
    // counted twice.
    i64 shown[2] = {clockMs[0], clockMs[1]};
    if (running) {
      shown[redRuns ? Red : Black] -=
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - turnStarted).count();
    }
    state["clock"] = {{"red", shown[Red]}, {"black", shown[Black]}, {"running", running ? (redRuns ? "red" : "black") : ""}};
  }
  return state;
}

json GameSession::Analysis() {
  std::lock_guard<std::mutex> lock(mutex);
  json lines = json::array();
  for (const AnalysisLine& shown : analysisLines) {
    // Skips the gaps that RunJob leaves when a higher-numbered line arrives first.
    if (shown.info.pv.empty()) continue;
    json entry = {{"multipv", shown.info.multiPv}, {"depth", shown.info.depth}, {"moves", shown.moves},
                  {"names", shown.names}};
    if (shown.info.hasScore) {
      entry["score"] = shown.info.score;
      entry["mate"] = shown.info.mate;
    }
    if (shown.info.nodes >= 0) entry["nodes"] = shown.info.nodes;
    if (shown.info.nps >= 0) entry["nps"] = shown.info.nps;
    lines.push_back(entry);
  }
  // The ply says which position the lines belong to, since the cursor may have moved since the
  // search began.
  return {{"ply", analysisPly}, {"lines", lines}, {"status", status}};
}

// The two counters hold what this caller saw last and are brought up to date under the same lock.
// A caller at 4 when the version is 7 returns at once and continues from 7, so several changes
// between two calls are reported as one. The result is false after a timeout without a change, and
// when the session is closing.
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

// Each call needs a matching StreamClosed, because a count above zero keeps IdleLongerThan false.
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
  // Closing a stream also renews lastSeen, so the idle time runs from when the last one closed,
  // which leaves a page time to connect again.
  return openStreams == 0 && Clock::now() - lastSeen > limit;
}

}  // namespace zem::gui
