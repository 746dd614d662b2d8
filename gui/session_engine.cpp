// A game session's worker: the only thread that talks to the engine, restarting its search as
// the game or the settings change.
#include "gui/game_session.h"

#include <algorithm>

#include "gui/engine_settings.h"
#include "gui/levels.h"
#include "gui/notation.h"

namespace zem::gui {

using match::Clock;
using nlohmann::json;

namespace {

// How long the worker waits for an engine line before it looks at the game again.
constexpr auto PollInterval = std::chrono::milliseconds(40);
// An engine that overruns a fixed time by this much is told to stop, then given up on.
constexpr i64 OverrunMs = 5000;
// A hint is the engine's move after this long at most.
constexpr i64 HintMs = 1000;

// The moves of the line that are legal one after the other, in ranks 0..9, with their names.
AnalysisLine ReadLine(const match::SearchInfo& info, const std::string& fen, const match::EngineClient& client) {
  AnalysisLine line;
  line.info = info;
  Position position;
  position.loadFen(fen);
  for (const std::string& word : info.pv) {
    if (line.moves.size() >= 32) break;
    const std::string move = client.FromEngineMove(word);
    const Move m = textToMove(move);
    if (move.empty() || !position.isValidMove(m)) break;
    const std::string name = ChineseMoveName(position, m);
    const std::string traditional = ChineseMoveName(position, m, Script::Traditional);
    if (!position.makeMove(m)) break;
    line.moves.push_back(move);
    line.names.push_back(name);
    line.namesTraditional.push_back(traditional);
    // The history is short; a long line starts a new root so that it never fills.
    if (position.historyCount > 100) position.startHistory();
  }
  return line;
}

}  // namespace

// ---- The engine's side ----

std::string GameSession::EngineClosed() {
  client->Quit();
  return client->ExitDescription().empty() ? "the engine closed its output" : "the engine " + client->ExitDescription();
}

bool GameSession::EndsSearch(const std::vector<std::string>& words, std::string& bestMove) const {
  if (words[0] != "bestmove" && words[0] != "nobestmove") return false;
  if (words[0] == "bestmove" && words.size() > 1) bestMove = client->FromEngineMove(words[1]);
  return true;
}

GameSession::Job GameSession::WantedJob() const {
  if (!engineError.empty()) return Job::None;
  if (review.wanted && !review.running) return Job::Review;
  if (hint.wanted && hint.ply == line.Cursor() && line.AtEnd()) return Job::Hint;
  if (forcedRuling) return Job::None;
  if (settings.mode == SessionMode::Free) return Job::None;
  if (line.RulingAt(line.Cursor()).outcome != match::Outcome::None) return Job::None;
  if (settings.mode == SessionMode::Analyse) return Job::Analyse;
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
      // A running clock is watched while the worker waits: the flag falls on time, not at the
      // next move.
      for (;;) {
        const std::optional<std::chrono::milliseconds> left = ClockLeftLocked();
        const auto wait = left ? std::clamp(*left, std::chrono::milliseconds(1), std::chrono::milliseconds(1000))
                               : std::chrono::milliseconds(1000);
        const bool woken = workerWake.wait_for(
            lock, wait, [&] { return quitting || (generation != started && WantedJob() != Job::None); });
        if (FlagFallenLocked()) GameChanged();
        if (woken) break;
      }
      if (quitting) return;
      started = jobGeneration = generation;
      job = WantedJob();
    }
    if (job == Job::Review) {
      RunReview(jobGeneration);
    } else {
      RunJob(job, jobGeneration);
    }
  }
}

void GameSession::ApplyOptions(const SessionSettings& wanted) {
  std::map<std::string, std::string> options = wanted.levels;
  // A level below full strength sets the engine's features where it announces them, in play only.
  const Level& level = LevelOf(wanted.level);
  if (wanted.mode == SessionMode::Play && wanted.level < FullStrength) {
    for (const auto& [name, value] : {std::pair{"Pruning", level.pruning}, std::pair{"Knowledge", level.knowledge}}) {
      const match::EngineOption* option = client->FindOption(name);
      if (option != nullptr && std::find(option->vars.begin(), option->vars.end(), value) != option->vars.end()) {
        options[option->name] = std::string(value);
      }
    }
  }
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
    wanted = settings;
    // Only the engine's own moves are played at the player's level; hints are its best.
    if (job != Job::Think) wanted.level = FullStrength;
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
    } else if (job == Job::Think && wanted.level < FullStrength) {
      request.limit.depth = LevelOf(wanted.level).depth;
    } else if (job == Job::Hint) {
      request.limit.moveTimeMs =
          std::min<i64>(HintMs, wanted.limit.kind == LimitKind::MoveTime ? wanted.limit.moveTimeMs : HintMs);
      deadlineMs = request.limit.moveTimeMs + OverrunMs;
      if (client->NeedsStopAtMoveTime()) stopAtMs = request.limit.moveTimeMs;
    } else if (wanted.limit.kind == LimitKind::MoveTime) {
      request.limit.moveTimeMs = wanted.limit.moveTimeMs;
      deadlineMs = wanted.limit.moveTimeMs + OverrunMs;
      if (client->NeedsStopAtMoveTime()) stopAtMs = wanted.limit.moveTimeMs;
    } else if (wanted.limit.kind == LimitKind::Depth) {
      request.limit.depth = wanted.limit.depth;
    } else {
      request.limit.baseMs = wanted.limit.baseMs;
      request.limit.incrementMs = wanted.limit.incrementMs;
      const bool red = request.redToMove;
      request.ownMs = std::max<i64>(clockMs[red ? Red : Black], 1);
      request.opponentMs = std::max<i64>(clockMs[red ? Black : Red], 1);
      request.ownIncrementMs = request.opponentIncrementMs = wanted.limit.incrementMs;
      deadlineMs = request.ownMs + OverrunMs;
    }
    status = job == Job::Analyse ? "analysing" : job == Job::Hint ? "hinting" : "thinking";
    moveNowAsked = false;
    analysisLines.clear();
    analysisPly = ply;
    analysisRedToMove = line.RedToMoveAt(ply);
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
    const match::ReadStatus read = client->ReadLine(text, Clock::now() + PollInterval);
    if (read == match::ReadStatus::Closed) {
      failure = EngineClosed();
      break;
    }
    if (read == match::ReadStatus::Line) {
      const std::vector<std::string> words = match::SplitWords(text);
      if (words.empty()) continue;
      if (EndsSearch(words, bestMove)) break;
      if (words[0] != "info") continue;
      const match::SearchInfo info = match::ParseSearchInfo(words);
      if (info.multiPv == 1 && info.hasScore) last = info;
      if (info.pv.empty() || info.multiPv > MaxMultiPv) continue;
      AnalysisLine shown = ReadLine(info, fen, *client);
      std::lock_guard<std::mutex> lock(mutex);
      // Lines of a search that the game has left behind are never shown.
      if (generation != jobGeneration) continue;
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
        analysisScores[ply] = line.RedToMoveAt(ply) ? score : -score;
      }
      ++analysisVersion;
      eventsWake.notify_all();
      pending = false;
    }
    const i64 elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    if (FlagFallenLocked()) GameChanged();
    if (quitting || generation != jobGeneration) stale = true;
    const bool overrun = deadlineMs > 0 && elapsed > deadlineMs;
    const bool timeUp = stopAtMs > 0 && elapsed >= stopAtMs;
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
    engineError = failure;
    client->Quit();
  } else if (job == Job::Hint) {
    hint.wanted = false;
    if (!stale && generation == jobGeneration) hint.move = bestMove;
  } else if (job == Job::Think && !stale && generation == jobGeneration) {
    ShownMove details;
    details.byEngine = true;
    details.hasScore = last.hasScore;
    details.score = last.score;
    details.depth = last.depth;
    details.timeMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    const bool red = line.RedToMoveAt(line.Cursor());
    if (bestMove.empty()) {
      engineError = "the engine found no move";
    } else if (std::string problem = line.Play(bestMove, details); !problem.empty()) {
      engineError = "the engine played an illegal move (" + bestMove + ")";
    } else {
      if (details.hasScore) analysisScores.erase(line.Cursor());
      ChargeClock(red);
    }
    GameChanged();
  }
  ++stateVersion;
  eventsWake.notify_all();
  workerWake.notify_all();
}

}  // namespace zem::gui
