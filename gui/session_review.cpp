// A game session's review of a whole game and its hints: the engine searches every position to a
// fixed depth, and each move that gives away more than a threshold of the best move's score is
// marked, with the better move.
#include <algorithm>

#include "gui/game_session.h"
#include "gui/notation.h"

namespace zem::gui {

using match::Clock;
using nlohmann::json;

namespace {

// The depth of a review, which takes about a second for a game of 100 moves on a fast machine.
constexpr i32 ReviewDepth = 8;
// Scores beyond a won position mean no more: a lost game thrown away further is no blunder.
constexpr i32 ScoreCap = 1000;
// Losses of a move in centipawns against the best move, from the mover's side.
constexpr i32 InaccuracyLoss = 60, MistakeLoss = 150, BlunderLoss = 300;
constexpr i32 HintMs = 1000;
// The longest wait for an engine line before SearchToEnd looks at the generation and the elapsed
// time again.
constexpr auto PollInterval = std::chrono::milliseconds(40);
// Counted from the start of a search: a stop goes out after this long, and the engine is given up
// on after twice this long. Sync after a stop gets the same time.
constexpr i64 AnswerMs = 10000;

// The score from the side to move, held within ±1000. Each mate counts as the cap whatever its
// length, so winning more slowly costs a move nothing.
i32 Capped(const match::SearchInfo& info) {
  if (info.mate) return info.score > 0 ? ScoreCap : -ScoreCap;
  return std::clamp(info.score, -ScoreCap, ScoreCap);
}

// The thresholds are tried from the largest down and belong to the harsher mark: a loss of 150 is
// a mistake, 149 an inaccuracy. A loss under 60, or a gain, gives the empty text.
const char* MarkOf(i32 loss) {
  if (loss >= BlunderLoss) return "blunder";
  if (loss >= MistakeLoss) return "mistake";
  if (loss >= InaccuracyLoss) return "inaccuracy";
  return "";
}

}  // namespace

// Only asks for the review; the worker finds review.wanted through WantedJob and runs it on its
// own thread. The text returned is the reason for a refusal, empty when the request was taken.
std::string GameSession::Review() {
  std::lock_guard<std::mutex> lock(mutex);
  if (line.Moves().empty()) return "there is no move to review";
  if (settings.mode == SessionMode::Play && RulingLocked().outcome == match::Outcome::None) {
    return "a game against the engine is reviewed once it is over (or switch to analysis or by hand)";
  }
  if (!engineError.empty()) return "the engine has stopped: start a new game to review";
  review = ReviewState{};
  review.wanted = true;
  // The worker's wait ends only when the generation differs from the one it last started with, and
  // a search already running sees the change, goes stale and is stopped.
  ++generation;
  ++stateVersion;
  workerWake.notify_all();
  eventsWake.notify_all();
  return {};
}

// Asks the worker for a move for the player. The answer arrives later in hint.move, from RunJob,
// and reaches the page with the state.
std::string GameSession::Hint() {
  std::lock_guard<std::mutex> lock(mutex);
  if (settings.mode != SessionMode::Play) return "a hint is for a game against the engine";
  if (!line.AtEnd() || RulingLocked().outcome != match::Outcome::None)
    return "a hint is for the last position of a game that goes on";
  if (line.RedToMoveAt(line.Cursor()) == settings.engineRed) return "it is the engine's move";
  // The ply ties the hint to this position: WantedJob drops the request, and StateLocked hides the
  // answer, once the cursor stands elsewhere.
  hint = HintState{true, line.Cursor(), ""};
  ++generation;
  workerWake.notify_all();
  return {};
}

// Runs one search on the worker thread. True means that the engine finished by itself while the
// generation stayed the same. False with engineError set means that the engine failed; false
// without it means that the search was stopped or outdated, and the caller decides whether to
// repeat it.
bool GameSession::SearchToEnd(const match::MoveRequest& request, u64 jobGeneration, match::SearchInfo& last,
                              std::string& bestMove) {
  if (!client->StartSearch(request)) {
    std::lock_guard<std::mutex> lock(mutex);
    engineError = "the engine's input is closed";
    return false;
  }
  const Clock::time_point start = Clock::now();
  bool stopSent = false;
  for (;;) {
    std::string text;
    const match::ReadStatus read = client->ReadLine(text, Clock::now() + PollInterval);
    if (read == match::ReadStatus::Closed) {
      const std::string failure = EngineClosed();
      std::lock_guard<std::mutex> lock(mutex);
      engineError = failure;
      return false;
    }
    if (read == match::ReadStatus::Line) {
      const std::vector<std::string> words = match::SplitWords(text);
      if (words.empty()) continue;
      if (EndsSearch(words, bestMove)) break;
      if (words[0] != "info") continue;
      const match::SearchInfo info = match::ParseSearchInfo(words);
      // A score that is merely a bound is passed over, since losses are differences between two
      // scores and need both to be exact. The last one kept is the final score of the main line.
      if (info.multiPv == 1 && info.hasScore && !info.bound) last = info;
      continue;
    }
    bool stale = false;
    {
      // The mutex is held just for this look, not while waiting for the engine, so that the page's
      // requests get through during a search.
      std::lock_guard<std::mutex> lock(mutex);
      stale = quitting || generation != jobGeneration;
    }
    const i64 elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // After the stop the loop goes on reading, because the engine still owes its bestmove.
    if (!stopSent && (stale || elapsed > AnswerMs)) {
      client->StopSearch();
      stopSent = true;
    }
    if (elapsed > 2 * AnswerMs) {
      std::lock_guard<std::mutex> lock(mutex);
      engineError = "the engine did not answer \"stop\"";
      client->Quit();
      return false;
    }
  }
  // Waits until the engine has caught up, so that a late answer to this stop is not taken for the
  // answer to the next search.
  if (stopSent && !client->Sync(Clock::now() + std::chrono::milliseconds(AnswerMs))) {
    std::lock_guard<std::mutex> lock(mutex);
    engineError = "the engine did not answer \"isready\" after a stop";
    client->Quit();
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex);
  // The generation may have changed after the last quiet poll, just before bestmove came in, so it
  // is compared once more.
  return !stopSent && generation == jobGeneration;
}

// Scores each position from the start to the last one, in red's view, and keeps the engine's best
// move for each. ReviewJsonLocked later compares neighbouring scores to find the bad moves.
void GameSession::RunReview(u64 jobGeneration) {
  GameLine reviewed;
  SessionSettings wanted;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // The searches work on this copy without the lock, while the page may move the cursor of the
    // real line or change it.
    reviewed = line;
    wanted = settings;
    // Outside Play mode ApplyOptions also leaves out the level's weaker Pruning and Knowledge, so
    // a review does not search with them.
    wanted.mode = SessionMode::Free;  // one line
    review.running = true;
    // One score for each position, the start included: a game of 3 moves has 4.
    review.total = line.Moves().size() + 1;
    review.scores.assign(review.total, 0);
    review.bestMoves.assign(review.total, "");
    status = "reviewing";
    ++stateVersion;
    eventsWake.notify_all();
  }
  ApplyOptions(wanted);
  u64 searchGeneration = jobGeneration;
  for (std::size_t ply = 0; ply < reviewed.Moves().size() + 1; ++ply) {
    i32 score = 0;
    std::string best;
    const match::Ruling ruling = reviewed.RulingAt(ply);
    // A finished position is not searched. A win counts as the cap, a draw as 0, and its best move
    // stays empty.
    if (ruling.outcome != match::Outcome::None) {
      score = ruling.outcome == match::Outcome::RedWins     ? ScoreCap
              : ruling.outcome == match::Outcome::BlackWins ? -ScoreCap
                                                            : 0;
    } else {
      match::Referee referee;
      referee.Load(reviewed.StartFen(), reviewed.MovesTo(ply));
      match::MoveRequest request;
      request.fen = referee.RootFen();
      request.moves = referee.MovesSinceRoot();
      request.redToMove = referee.RedToMove();
      request.limit.depth = ReviewDepth;
      match::SearchInfo last;
      // Browsing the game moves the cursor, which is no reason to stop; a changed game is.
      for (;;) {
        {
          // Read anew for each attempt: when browsing has raised the generation, SearchToEnd
          // returns false and the same position is searched again under the new number.
          std::lock_guard<std::mutex> lock(mutex);
          searchGeneration = generation;
        }
        if (SearchToEnd(request, searchGeneration, last, best)) break;
        std::lock_guard<std::mutex> lock(mutex);
        if (quitting || !engineError.empty() ||
            line.MovesTo(line.Moves().size()) != reviewed.MovesTo(reviewed.Moves().size())) {
          review = ReviewState{};
          status = "idle";
          ++stateVersion;
          eventsWake.notify_all();
          return;
        }
      }
      // The engine scores for the side to move; with black to move the sign is turned to get red's
      // view.
      score = request.redToMove ? Capped(last) : -Capped(last);
    }
    std::lock_guard<std::mutex> lock(mutex);
    // Stored position by position with a new state version, so that the page can show the progress
    // and the graph grows during the review.
    review.scores[ply] = score;
    review.bestMoves[ply] = best;
    review.reviewed = ply + 1;
    analysisScores[ply] = score;
    ++stateVersion;
    eventsWake.notify_all();
  }
  std::lock_guard<std::mutex> lock(mutex);
  review.running = false;
  // Left set, this would make WantedJob start the same review again at the next change.
  review.wanted = false;
  review.done = true;
  status = "idle";
  ++stateVersion;
  eventsWake.notify_all();
}

// Turns the stored scores into marks. The caller holds the mutex.
json GameSession::ReviewJsonLocked() const {
  json marks = json::array();
  // Marks belong to the reviewed length of the game; once moves are added or taken away they are
  // no longer sent.
  const bool current = review.done && review.total == line.Moves().size() + 1;
  if (current) {
    for (std::size_t ply = 1; ply < review.total; ++ply) {
      const bool red = line.RedToMoveAt(ply - 1);
      // Both scores are turned to the mover's side. If black's move takes red's view from 40 to
      // 250, before is -40 and after -250: a loss of 210, a mistake.
      const i32 before = red ? review.scores[ply - 1] : -review.scores[ply - 1];
      const i32 after = red ? review.scores[ply] : -review.scores[ply];
      const std::string& best = review.bestMoves[ply - 1];
      const std::string kind = MarkOf(before - after);
      // When the engine's own choice was played, a loss merely shows that the next search saw
      // further, so it gets no mark.
      if (kind.empty() || best.empty() || best == line.Moves()[ply - 1].move) continue;
      const std::string& fen = line.FenAt(ply - 1);
      marks.push_back({{"ply", ply},
                       {"kind", kind},
                       {"loss", before - after},
                       {"best", best},
                       {"bestName", ChineseMoveName(fen, best)},
                       {"bestNameTraditional", ChineseMoveName(fen, best, Script::Traditional)}});
    }
  }
  return {{"running", review.running}, {"done", current},      {"reviewed", review.reviewed},
          {"total", review.total},     {"depth", ReviewDepth}, {"marks", marks}};
}

}  // namespace zem::gui
