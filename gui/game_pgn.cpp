/*
 * Turns a GameLine into PGN text and back. Writing emits the tags, then numbered moves in the
 * chosen notation, with a comment after each engine move, and ends with the result. Reading takes
 * the first game found, resolves each move name against the position reached so far and plays it
 * on a separate GameLine. The caller's game is replaced only when every move was accepted.
 */
#include "gui/game_pgn.h"

#include <cctype>

#include "book/game_reader.h"
#include "gui/notation.h"
#include "match/report/pgn_writer.h"

namespace zem::gui {

namespace {

std::string MoveText(const ShownMove& move, MoveFormat format) {
  switch (format) {
    case MoveFormat::Chinese:
      return move.name;
    case MoveFormat::ChineseTraditional:
      return move.nameTraditional;
    case MoveFormat::Wxf:
      return move.wxf;
    default: {
      std::string out;
      // Coordinates become ICCS form, "h2e2" to "H2-E2". The move must have at least four
      // characters, as they are indexed directly.
      out += char(std::toupper(static_cast<unsigned char>(move.move[0])));
      out += move.move[1];
      out += '-';
      out += char(std::toupper(static_cast<unsigned char>(move.move[2])));
      out += move.move[3];
      return out;
    }
  }
}

// The PGN's number of a ply and whose move it is, counted from the start position's side.
std::string MoveNumberOf(std::size_t ply, bool blackFirst) {
  // When black starts, the count is shifted by one: ply 0 counts as 1 and is move 1, black's; ply
  // 1 counts as 2 and is move 2, red's.
  const std::size_t counted = ply + (blackFirst ? 1 : 0);
  return "move " + std::to_string(counted / 2 + 1) + (counted % 2 == 0 ? ", red's" : ", black's");
}

}  // namespace

std::optional<MoveFormat> MoveFormatNamed(std::string_view name) {
  // An empty name picks ICCS, while an unknown one gives nullopt and leaves the choice to the
  // caller.
  if (name == "iccs" || name.empty()) return MoveFormat::Iccs;
  if (name == "chinese") return MoveFormat::Chinese;
  if (name == "traditional") return MoveFormat::ChineseTraditional;
  if (name == "wxf") return MoveFormat::Wxf;
  return std::nullopt;
}

std::string WriteGamePgn(const PgnHeader& header, const GameLine& game, MoveFormat format) {
  std::string out;
  auto tag = [&](const char* name, const std::string& value) { out += match::PgnTag(name, value); };
  tag("Event", header.event);
  tag("Site", "?");
  tag("Date", header.date.empty() ? "????.??.??" : header.date);
  tag("Round", "-");
  tag("Red", header.red);
  tag("Black", header.black);
  tag("Result", header.result);
  tag("Format", format == MoveFormat::Iccs ? "ICCS" : format == MoveFormat::Wxf ? "WXF" : "Chinese");
  // The standard start is implied by PGN, so the position is written only when the game began
  // elsewhere.
  if (game.StartFen() != StartFen) {
    tag("SetUp", "1");
    tag("FEN", game.StartFen());
  }
  if (!header.opening.empty()) tag("Opening", header.opening);
  if (!header.termination.empty()) tag("Termination", header.termination);
  if (!header.reason.empty()) tag("Reason", header.reason);
  out += '\n';
  const bool blackFirst = !game.RedToMoveAt(0);
  std::size_t column = 0;
  for (std::size_t i = 0; i < game.Moves().size(); ++i) {
    const std::size_t counted = i + (blackFirst ? 1 : 0);
    // Red's moves carry the number. A black move gets one only when it opens the game, as "1...",
    // since no red move stands before it.
    if (counted % 2 == 0) {
      match::AppendPgnWord(out, column, std::to_string(counted / 2 + 1) + ".");
    } else if (i == 0) {
      match::AppendPgnWord(out, column, std::to_string(counted / 2 + 1) + "...");
    }
    const ShownMove& move = game.Moves()[i];
    match::AppendPgnWord(out, column, MoveText(move, format));
    if (move.byEngine) {
      match::AppendPgnWord(
          out, column,
          "{" + match::PgnMoveComment({move.move, move.hasScore, move.score, move.depth, move.timeMs}) + "}");
    }
  }
  match::AppendPgnWord(out, column, header.result);
  out += "\n\n";
  return out;
}

std::string ReadGamePgn(std::string_view text, GameLine& game) {
  const std::vector<GameText> games = parsePgn(text);
  if (games.empty()) return "no game in the PGN text";
  const GameText& read = games.front();
  // A local game takes the moves, so an error halfway leaves the caller's game as it was.
  GameLine imported;
  if (std::string problem = imported.Reset(read.fen.empty() ? std::string(StartFen) : read.fen); !problem.empty()) {
    return "the PGN's FEN: " + problem;
  }
  const bool blackFirst = !imported.RedToMoveAt(0);
  for (const GameMove& word : read.moves) {
    Position position;
    position.loadFen(imported.FenAtCursor());
    // A name such as a Chinese or WXF one has meaning only on a given board, so the position at
    // the cursor is loaded anew for each move. A result of 0 means no move was found.
    const Move move = ReadMoveName(position, word.text);
    const std::string where = "the PGN's " + MoveNumberOf(imported.Moves().size(), blackFirst);
    if (move == 0) return where + ", \"" + word.text + "\", is no legal move there (in coordinates, Chinese or WXF)";
    if (std::string problem = imported.Play(moveToText(move)); !problem.empty()) return where + ": " + problem;
  }
  game = std::move(imported);
  return {};
}

}  // namespace zem::gui
