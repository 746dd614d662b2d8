/*
 * Writes finished games as PGN and examines existing PGN text so that more games can be appended
 * to it. FormatPgn lays out tags, a blank line, wrapped moves with comments, the result and a
 * closing blank line. The reading half relies on that layout: GameStarts splits the text at blank
 * lines followed by a tag, EndsWithResult tells a whole game from one cut short, and RoundOf and
 * TagValue pick out tags. PgnRefusal says why a text should not be appended to, and ContinuePgn
 * says how much of it to keep. A change to the layout must be made in both halves.
 */
#include "match/report/pgn_writer.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "board/position.h"

namespace zem::match {

namespace {

const char* TerminationText(Termination termination) {
  switch (termination) {
    case Termination::TimeForfeit:
      return "time forfeit";
    case Termination::RulesInfraction:
      return "rules infraction";
    case Termination::Adjudication:
      return "adjudication";
    case Termination::Abandoned:
      return "abandoned";
    default:
      return "normal";
  }
}

// Puts a backslash before quotes and backslashes, so a quote inside a value cannot end the tag
// early.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Turns "h2e2" into "H2-E2". The move must have at least four characters, as they are read without
// a check. The cast is there because toupper is undefined for negative char values.
std::string Iccs(const std::string& move) {
  std::string out;
  out += char(std::toupper(static_cast<unsigned char>(move[0])));
  out += move[1];
  out += '-';
  out += char(std::toupper(static_cast<unsigned char>(move[2])));
  out += move[3];
  return out;
}

// A comment cannot hold its own closing brace.
std::string Comment(std::string text) {
  for (char& c : text) {
    // Opening braces are replaced too, which keeps braces in the move text in pairs;
    // EndsWithResult depends on this to recognise a comment that was cut off.
    if (c == '{') c = '(';
    if (c == '}') c = ')';
  }
  return "{" + text + "}";
}

}  // namespace

// "+0.23/8 0.512s" style, in the engine's own score units: "23/8 0.512s".
std::string PgnMoveComment(const PlayedMove& move) {
  char text[64];
  // A score of 23 at depth 8 after 512 ms gives "+23/8 0.512s"; without a score just the time is
  // written. The milliseconds are padded to three digits, so 5007 ms reads "5.007s".
  if (move.hasScore) {
    std::snprintf(text, sizeof text, "%+d/%d %lld.%03llds", move.score, move.depth,
                  static_cast<long long>(move.timeMs / 1000), static_cast<long long>(move.timeMs % 1000));
  } else {
    std::snprintf(text, sizeof text, "%lld.%03llds", static_cast<long long>(move.timeMs / 1000),
                  static_cast<long long>(move.timeMs % 1000));
  }
  return text;
}

// Wraps the move text at about 80 columns, as PGN readers expect.
std::string PgnTag(const char* name, const std::string& value) {
  return std::string("[") + name + " " + Quoted(value) + "]\n";
}

// column is the length of the current line, kept by the caller between words. At column 70 a word
// of 8 still fits, as 70 + 1 + 8 is 79, and one of 9 starts a new line. A word is not split, so a
// long comment may exceed the width.
void AppendPgnWord(std::string& out, std::size_t& column, const std::string& word) {
  if (column > 0 && column + 1 + word.size() > 79) {
    out += '\n';
    column = 0;
  } else if (column > 0) {
    out += ' ';
    ++column;
  }
  out += word;
  column += word.size();
}

std::string FormatPgn(const GameRecord& game, const PgnContext& context) {
  std::string out;
  auto tag = [&](const char* name, const std::string& value) { out += PgnTag(name, value); };
  tag("Event", context.event);
  tag("Site", "?");
  tag("Date", context.date.empty() ? "????.??.??" : context.date);
  tag("Round", std::to_string(context.round));
  tag("Red", game.redName);
  tag("Black", game.blackName);
  tag("Result", ResultText(game.outcome));
  tag("Format", "ICCS");
  const bool fromStart = game.opening.fen == StartFen;
  if (!fromStart) {
    tag("SetUp", "1");
    tag("FEN", game.opening.fen);
  }
  if (!context.timeControl.empty()) tag("TimeControl", context.timeControl);
  tag("Termination", TerminationText(game.termination));
  tag("Reason", game.reason);
  // The blank line that ends the tags; EndsWithResult looks for it to find where the moves begin.
  out += '\n';

  Position position;
  position.loadFen(game.opening.fen);
  // The position serves to learn which side starts. The moves are not played on it; the side is
  // flipped by hand in the loop.
  bool redToMove = position.side() == Red;
  int moveNumber = 1;
  std::size_t column = 0;
  const std::size_t openingCount = game.opening.moves.size();
  const std::size_t total = openingCount + game.moves.size();
  for (std::size_t i = 0; i < total; ++i) {
    const bool fromOpening = i < openingCount;
    const std::string& move = fromOpening ? game.opening.moves[i] : game.moves[i - openingCount].move;
    if (redToMove) {
      AppendPgnWord(out, column, std::to_string(moveNumber) + ".");
    } else if (i == 0) {
      AppendPgnWord(out, column, std::to_string(moveNumber) + "...");
    }
    AppendPgnWord(out, column, Iccs(move));
    AppendPgnWord(out, column,
                  Comment(fromOpening ? std::string("book") : PgnMoveComment(game.moves[i - openingCount])));
    if (!redToMove) ++moveNumber;
    redToMove = !redToMove;
  }
  if (!game.reason.empty()) AppendPgnWord(out, column, Comment(game.reason));
  // The result goes last and outside the comments, which is the mark of a complete game for
  // EndsWithResult.
  AppendPgnWord(out, column, ResultText(game.outcome));
  out += "\n\n";
  return out;
}

namespace {

// A game starts with its tags after a blank line; its moves follow a blank line too, but a move
// line starts with a number, a move or a comment, never with "[".
std::vector<std::size_t> GameStarts(std::string_view pgn) {
  std::vector<std::size_t> starts;
  if (pgn.starts_with('[')) starts.push_back(0);
  for (std::size_t at = pgn.find("\n\n["); at != std::string_view::npos; at = pgn.find("\n\n[", at + 1)) {
    // The match begins at the two line feeds, so the game's opening bracket is two characters
    // further on.
    starts.push_back(at + 2);
  }
  return starts;
}

// Its tags, a blank line and moves ending with the result, outside the comments (a reason may
// hold "1-0").
bool EndsWithResult(std::string_view game) {
  while (!game.empty() && std::isspace(static_cast<unsigned char>(game.back()))) game.remove_suffix(1);
  // Trailing white space is already gone, so a game cut right after its tags has no blank line
  // left and counts as unfinished.
  const std::size_t moves = game.find("\n\n");
  if (moves == std::string_view::npos) return false;
  const std::size_t open = game.rfind('{'), close = game.rfind('}');
  // If the last opening brace in the moves has no closing brace after it, the text stops inside a
  // comment, and a result at its end would be part of that comment.
  if (open != std::string_view::npos && open > moves && (close == std::string_view::npos || close < open)) return false;
  for (const Outcome outcome : {Outcome::RedWins, Outcome::BlackWins, Outcome::Draw, Outcome::None}) {
    const std::string_view result = ResultText(outcome);
    // The result must stand as a word of its own, after a space or line feed, and not be the tail
    // of a longer word.
    const char before = game.size() > result.size() ? game[game.size() - result.size() - 1] : '\0';
    if (game.ends_with(result) && (before == ' ' || before == '\n')) return true;
  }
  return false;
}

// The number of its Round tag, -1 without one.
int RoundOf(std::string_view game) {
  constexpr std::string_view Tag = "[Round \"";
  // The tag must stand at the start of a line, so the same letters inside another tag's value are
  // not taken for it.
  const std::size_t at = game.starts_with(Tag) ? 0 : game.find(std::string("\n") + std::string(Tag));
  if (at == std::string_view::npos) return -1;
  const std::size_t digits = at + (at == 0 ? 0 : 1) + Tag.size();
  int round = 0;
  const auto [end, error] = std::from_chars(game.data() + digits, game.data() + game.size(), round);
  // The closing quote must follow the digits directly. This refuses a number cut off at the end of
  // the text, which might have had more digits.
  return error == std::errc() && end < game.data() + game.size() && *end == '"' ? round : -1;
}

// Its first line is a tag: [Name "value"].
bool StartsWithTag(std::string_view game) {
  const std::string_view line = game.substr(0, game.find('\n'));
  const std::size_t space = line.find(' ');
  // A space at index 2 or later leaves room for a name after the bracket. As the line ends with a
  // bracket, the space is not its last character and the index below stays inside the line.
  if (line.size() < 5 || line.front() != '[' || line.back() != ']' || space == std::string_view::npos || space < 2) {
    return false;
  }
  return line[space + 1] == '"' && line[line.size() - 2] == '"';
}

// The value of its tag of that name, as FormatPgn quotes it, or nothing.
std::string_view TagValue(std::string_view game, std::string_view name) {
  std::string start = "\n[";
  start.append(name).append(" \"");
  std::size_t at = game.starts_with(std::string_view(start).substr(1)) ? 0 : game.find(start);
  if (at == std::string_view::npos) return {};
  // Moves to the value's opening quote, the last character of start. A tag on the very first line
  // was matched without the line feed, hence one less.
  at += start.size() - (at == 0 ? 2 : 1);
  const std::size_t end = game.find("\"]\n", at);
  // The returned view keeps both quotes and the escapes, so it must be compared with a Quoted name
  // and not a plain one.
  return end == std::string_view::npos ? std::string_view() : game.substr(at, end + 1 - at);
}

}  // namespace

// An empty answer means that games may be appended, and an empty text qualifies. Players are
// compared when exactly two names are given.
std::string PgnRefusal(std::string_view pgn, const std::vector<std::string>& players) {
  if (pgn.empty()) return {};
  if (pgn.find('\0') != std::string_view::npos) return "it holds binary bytes, not the text of games";
  const std::vector<std::size_t> starts = GameStarts(pgn);
  if (starts.empty() || starts.front() != 0) return "it does not begin with a game's tags";
  const std::size_t whole = ContinuePgn(pgn).keep;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : pgn.size();
    const std::string_view game = pgn.substr(starts[i], end - starts[i]);
    // A game cut short inside its first line cannot show a whole tag.
    const bool firstLineWhole = game.find('\n') != std::string_view::npos || starts[i] < whole;
    if (firstLineWhole && !StartsWithTag(game)) return "game " + std::to_string(i + 1) + " does not begin with a tag";
    // A last game cut short begins at whole or later. ContinuePgn drops it, and its player tags
    // may be incomplete, so its players are not compared.
    if (players.size() != 2 || starts[i] >= whole) continue;
    const std::string_view red = TagValue(game, "Red"), black = TagValue(game, "Black");
    const std::string a = Quoted(players[0]), b = Quoted(players[1]);
    // Colours may change from game to game, so either order of the two names is accepted.
    if (!((red == a && black == b) || (red == b && black == a))) {
      return "game " + std::to_string(i + 1) + " is between " + std::string(red) + " and " + std::string(black) +
             ", not between this match's " + a + " and " + b;
    }
  }
  return {};
}

PgnContinuation ContinuePgn(std::string_view pgn, const std::vector<int>& rounds) {
  PgnContinuation go;
  go.keep = pgn.size();
  std::vector<std::size_t> starts = GameStarts(pgn);
  if (!starts.empty() && !EndsWithResult(pgn.substr(starts.back()))) {
    // Cuts the unfinished last game off at its first tag and takes it out of the list, so that the
    // comparison with rounds sees whole games.
    go.keep = starts.back();
    starts.pop_back();
  }
  // Handles a text with exactly one game more than the caller's rounds. With rounds 1 and 2 and
  // games 1, 2 and 3 in the text, game 3 is dropped. This needs the earlier games to match the
  // rounds in order and the last one's round to be absent from the list; otherwise the game is
  // kept.
  if (!rounds.empty() && starts.size() == rounds.size() + 1) {
    auto game = [&](std::size_t i) {
      const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : go.keep;
      return pgn.substr(starts[i], end - starts[i]);
    };
    bool paired = std::find(rounds.begin(), rounds.end(), RoundOf(game(rounds.size()))) == rounds.end();
    for (std::size_t i = 0; i < rounds.size() && paired; ++i) paired = RoundOf(game(i)) == rounds[i];
    if (paired) go.keep = starts.back();
  }
  const std::string_view kept = pgn.substr(0, go.keep);
  // Adds just enough line feeds to make a blank line: none after two, one after one, two after
  // other text. If nothing is kept the separator stays empty, so the first game starts at the
  // first byte, where GameStarts expects it.
  if (!kept.empty()) go.separator = kept.ends_with("\n\n") ? "" : kept.ends_with('\n') ? "\n" : "\n\n";
  return go;
}

}  // namespace zem::match
