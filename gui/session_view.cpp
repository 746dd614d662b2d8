// What a game session sends the page: the game's state and the engine's analysis, as JSON.
#include "gui/game_session.h"

#include <algorithm>

#include "gui/engine_settings.h"
#include "gui/notation.h"
#include "gui/openings.h"

namespace zem::gui {

using match::Clock;
using nlohmann::json;

// ---- What the page is sent ----

json GameSession::State() {
  std::lock_guard<std::mutex> lock(mutex);
  // A flag that has fallen is settled before the state is built, so the reply already holds the
  // ruling even if the worker has not woken yet.
  if (FlagFallenLocked()) GameChanged();
  return StateLocked();
}

// Builds the whole state for the page in one piece; the caller holds the mutex, so its parts fit
// together. Scores leave here in red's view.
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
    // Square 0 stands for a king that is not on the board. A move from the king's square to itself
    // is written out to get the square's name, its first two characters.
    if (king != 0 && position.isInCheck(mover))
      state["checkedKing"] = moveToText(squaresToMove(king, king)).substr(0, 2);
  }
  json moves = json::array();
  for (std::size_t i = 0; i < line.Moves().size(); ++i) {
    const ShownMove& shown = line.Moves()[i];
    json move = {{"move", shown.move}, {"name", shown.name},    {"nameTraditional", shown.nameTraditional},
                 {"wxf", shown.wxf},   {"fen", shown.fenAfter}, {"engine", shown.byEngine}};
    // Position i is the one before move i, so its side to move is the side that made the move.
    const bool redMoved = line.RedToMoveAt(i);
    // The score found when the engine chose the move comes first, turned from the mover's view: 35
    // for a black move is sent as -35. Otherwise the score of the position after the move, at i +
    // 1, is used; analysisScores is in red's view already.
    if (shown.hasScore) {
      move["score"] = redMoved ? shown.score : -shown.score;  // red's view
      move["depth"] = shown.depth;
    } else if (auto found = analysisScores.find(i + 1); found != analysisScores.end()) {
      move["score"] = found->second;
    }
    if (shown.byEngine) move["timeMs"] = shown.timeMs;
    moves.push_back(move);
  }
  state["moves"] = moves;
  // The starting position follows no move, so its score needs a field of its own.
  if (auto found = analysisScores.find(0); found != analysisScores.end()) state["startScore"] = found->second;
  // A forced ruling ends the game although the board may still have legal moves; the empty list
  // keeps them from being offered. Earlier positions still get theirs.
  state["legal"] = forcedRuling && line.AtEnd() ? std::vector<std::string>{} : line.LegalMovesAtCursor();
  const match::Ruling ruling = RulingLocked();
  state["ruling"] = {{"outcome", OutcomeText(ruling.outcome)},
                     {"ending", match::EndingName(ruling.ending)},
                     {"reason", ruling.reason}};
  state["settings"] = SettingsJsonLocked();
  state["opening"] = OpeningName(line);
  state["review"] = ReviewJsonLocked();
  // The hint stays stored when the cursor moves away, and shows again on return to its position if
  // that is still the last one.
  if (!hint.move.empty() && hint.ply == line.Cursor() && line.AtEnd()) {
    const std::string& fen = line.FenAtCursor();
    state["hint"] = {{"move", hint.move},
                     {"name", ChineseMoveName(fen, hint.move)},
                     {"nameTraditional", ChineseMoveName(fen, hint.move, Script::Traditional)}};
  }
  state["game"] = {{"id", stored.id}, {"library", library ? library->Path() : ""}, {"error", libraryError}};
  json levels = json::array();
  json numbers = json::array();
  for (const match::EngineOption& option : client->Options()) {
    // Settable options go out by type: combos with their values, spins with their range. Other
    // types are not listed.
    if (!Settable(option.name)) continue;
    if (option.type == "combo") {
      levels.push_back({{"name", option.name}, {"values", LevelValues(option)}, {"default", option.defaultValue}});
    } else if (option.type == "spin") {
      numbers.push_back(
          {{"name", option.name}, {"min", option.min}, {"max", option.max}, {"default", option.defaultValue}});
    }
  }
  const match::EngineOption* multiPv = client->FindOption("MultiPV");
  // An engine error overrides the worker's status, which is back at "idle" after a failed search.
  state["engine"] = {{"name", config.name},  {"status", engineError.empty() ? status : "failed"},
                     {"error", engineError}, {"levels", levels},
                     {"numbers", numbers},   {"maxMultiPv", multiPv ? std::min<i64>(MaxMultiPv, multiPv->max) : 1}};
  if (settings.limit.kind == LimitKind::Clock && settings.mode == SessionMode::Play) {
    const bool running = line.AtEnd() && ruling.outcome == match::Outcome::None;
    const bool redRuns = line.RedToMoveAt(line.Cursor());
    // clockMs does not yet include the current turn, so the elapsed time is taken off a copy:
    // 300000 with 4200 ms gone shows 295800. The stored clocks stay as they are.
    i64 shown[2] = {clockMs[0], clockMs[1]};
    if (running) {
      shown[redRuns ? Red : Black] -=
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - turnStarted).count();
    }
    state["clock"] = {
        {"red", shown[Red]}, {"black", shown[Black]}, {"running", running ? (redRuns ? "red" : "black") : ""}};
  }
  return state;
}

// Sends the lines that RunJob last stored. They stay after the search ends, until the next RunJob
// clears them.
json GameSession::Analysis() {
  std::lock_guard<std::mutex> lock(mutex);
  json lines = json::array();
  for (const AnalysisLine& shown : analysisLines) {
    if (shown.info.pv.empty()) continue;
    json entry = {{"multipv", shown.info.multiPv},
                  {"depth", shown.info.depth},
                  {"moves", shown.moves},
                  {"names", shown.names},
                  {"namesTraditional", shown.namesTraditional}};
    // Red's view throughout, as the graph and the move list show it; a mate as its moves.
    if (shown.info.hasScore) {
      // The side to move is the one noted when the search began, because the cursor may have moved
      // since.
      const i32 score = analysisRedToMove ? shown.info.score : -shown.info.score;
      entry["score"] = score;
      if (shown.info.mate) {
        // The distance of the score from MateReportBase is the number of moves: 5 below it is a
        // mate in 5, sent as 5 when red mates and -5 when black does.
        const i32 moves = match::MateReportBase - std::abs(shown.info.score);
        entry["mate"] = score > 0 ? moves : -moves;
      }
    }
    // A negative count means that the engine gave none, so the field is left out.
    if (shown.info.nodes >= 0) entry["nodes"] = shown.info.nodes;
    if (shown.info.nps >= 0) entry["nps"] = shown.info.nps;
    lines.push_back(entry);
  }
  // The ply tells the page which position the lines belong to.
  return {{"ply", analysisPly}, {"lines", lines}, {"status", status}, {"view", "red"}};
}

}  // namespace zem::gui
