/*
 * Turns the text of move-line files and PGN files into lists of games, each move kept as text with
 * the line it stands on. parseMoveLines cuts the input line by line and hands the words of each
 * line to gameFromWords, so a game never spans lines. parsePgn makes one pass over the characters
 * with a PgnReader, which gathers tags and moves into a current game until a result, a later tag
 * or the end of the text closes it. Neither parser checks that a move is well formed or legal;
 * normalizeMoveText is a separate step that tests the form alone.
 */
#include "book/game_reader.h"

#include <cctype>

namespace zem {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char may hold for non-ASCII bytes.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Only word is lowered, so expected must already be in lower case or it can never match.
bool equalsWord(std::string_view word, std::string_view expected) {
  if (word.size() != expected.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (lower(word[i]) != expected[i]) return false;
  }
  return true;
}

// The returned views point into the storage behind line, which must outlive them.
std::vector<std::string_view> splitWords(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Fills one game from the words of a move line.
GameText gameFromWords(const std::vector<std::string_view>& words, int line) {
  GameText game;
  game.line = line;
  std::size_t i = 0;
  if (i < words.size() && equalsWord(words[i], "position")) ++i;
  if (i < words.size() && equalsWord(words[i], "startpos")) {
    ++i;
  } else if (i < words.size() && equalsWord(words[i], "fen")) {
    ++i;
    // A FEN has several words, so they are joined with single spaces until "moves". Without that
    // word, the whole rest of the line becomes the FEN and the game has no moves.
    while (i < words.size() && !equalsWord(words[i], "moves")) {
      if (!game.fen.empty()) game.fen += ' ';
      game.fen += words[i];
      ++i;
    }
  }
  if (i < words.size() && equalsWord(words[i], "moves")) ++i;
  for (; i < words.size(); ++i) game.moves.push_back({std::string(words[i]), line});
  return game;
}

bool isResult(std::string_view word) { return word == "1-0" || word == "0-1" || word == "1/2-1/2" || word == "*"; }

// A movetext word without its move number ("12." or "12...") and its annotation marks.
std::string_view stripMoveDecorations(std::string_view word) {
  std::size_t digits = 0;
  while (digits < word.size() && std::isdigit(static_cast<unsigned char>(word[digits]))) ++digits;
  // Digits go only when a dot follows: "12.H2-E2" gives "H2-E2", and "12..." gives an empty text,
  // which readWord drops.
  if (digits > 0 && digits < word.size() && word[digits] == '.') {
    word.remove_prefix(digits);
    while (!word.empty() && word.front() == '.') word.remove_prefix(1);
  }
  while (!word.empty() && (word.back() == '!' || word.back() == '?' || word.back() == '+' || word.back() == '#')) {
    word.remove_suffix(1);
  }
  return word;
}

// The reader holds a view of the text, so the text must outlive it. Whatever consumes a '\n' must
// also raise line_, or later moves report wrong lines; the other helpers stop in front of the
// newline and leave it to read().
class PgnReader {
 public:
  explicit PgnReader(std::string_view text) : text_(text) {}

  std::vector<GameText> read() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (isBlank(c)) {
        ++pos_;
      } else if (c == '%' && atLineStart()) {
        skipToLineEnd();
      } else if (c == '[') {
        readTag();
      } else if (c == '{') {
        skipPast('}');
      } else if (c == ';') {
        skipToLineEnd();
      } else if (c == '(') {
        skipVariation();
      } else {
        readWord();
      }
    }
    // The last game may end with the text instead of a result.
    finishGame();
    // This empties games_, so a reader is good for one read().
    return std::move(games_);
  }

 private:
  bool atLineStart() const { return pos_ == 0 || text_[pos_ - 1] == '\n'; }

  void skipToLineEnd() {
    while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
  }

  void skipPast(char close) {
    while (pos_ < text_.size() && text_[pos_] != close) {
      if (text_[pos_] == '\n') ++line_;
      ++pos_;
    }
    if (pos_ < text_.size()) ++pos_;
  }

  // Starts on the opening '(' itself, so depth is 1 after the first step; "(a (b) c)" runs through
  // 1, 2, 1, 0. An unclosed variation runs to the end of the text.
  void skipVariation() {
    int depth = 0;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      // Comments are skipped whole, so a parenthesis inside one does not change the depth.
      if (c == '{') {
        skipPast('}');
        continue;
      }
      if (c == '\n') ++line_;
      ++pos_;
      if (c == '(') ++depth;
      if (c == ')' && --depth == 0) return;
    }
  }

  void readTag() {
    // A tag after moves starts the next game, even when the previous one had no result.
    if (!current_.moves.empty()) finishGame();
    if (!inGame_) startGame();
    ++pos_;
    const std::size_t nameStart = pos_;
    while (pos_ < text_.size() && !isBlank(text_[pos_]) && text_[pos_] != ']' && text_[pos_] != '"') ++pos_;
    const std::string_view name = text_.substr(nameStart, pos_ - nameStart);
    std::string value;
    while (pos_ < text_.size() && text_[pos_] != '"' && text_[pos_] != ']' && text_[pos_] != '\n') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '"') {
      ++pos_;
      while (pos_ < text_.size() && text_[pos_] != '"' && text_[pos_] != '\n') {
        // A backslash makes the next character literal, so \" does not end the value. It never
        // escapes a newline, which keeps the tag on its line.
        if (text_[pos_] == '\\' && pos_ + 1 < text_.size() && text_[pos_ + 1] != '\n') ++pos_;
        value += text_[pos_++];
      }
    }
    while (pos_ < text_.size() && text_[pos_] != ']' && text_[pos_] != '\n') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == ']') ++pos_;
    if (equalsWord(name, "fen")) current_.fen = value;
  }

  void readWord() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !isBlank(text_[pos_]) && text_[pos_] != '{' && text_[pos_] != '(' &&
           text_[pos_] != ';' && text_[pos_] != '[') {
      ++pos_;
    }
    if (pos_ == start) {
      ++pos_;  // a stray ')' or ']'
      return;
    }
    const std::string_view word = text_.substr(start, pos_ - start);
    // Tested before decorations are stripped and before anything is stored, so a result never
    // becomes a move.
    if (isResult(word)) {
      if (!inGame_) startGame();
      finishGame();
      return;
    }
    if (word.front() == '$') return;
    const std::string_view move = stripMoveDecorations(word);
    if (move.empty()) return;
    if (!inGame_) startGame();
    current_.moves.push_back({std::string(move), line_});
  }

  void startGame() {
    current_ = GameText{};
    current_.line = line_;
    inGame_ = true;
  }

  // Games without moves are dropped, including one with tags alone. The reset is needed because
  // current_ has been moved from.
  void finishGame() {
    if (inGame_ && !current_.moves.empty()) games_.push_back(std::move(current_));
    current_ = GameText{};
    inGame_ = false;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  bool inGame_ = false;
  GameText current_;
  std::vector<GameText> games_;
};

}  // namespace

std::vector<GameText> parseMoveLines(std::string_view text) {
  std::vector<GameText> games;
  int line = 0;
  while (!text.empty()) {
    ++line;
    const std::size_t end = text.find('\n');
    std::string_view content = text.substr(0, end);
    // A last line without '\n' leaves an empty view, which ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::size_t comment = content.find('#');
    if (comment != std::string_view::npos) content = content.substr(0, comment);
    // ":" only marks where the recommended reply starts, so "h9g7 :h0g2" reads like "h9g7 h0g2".
    std::string spaced(content);
    for (char& c : spaced) {
      if (c == ':') c = ' ';
    }
    const std::vector<std::string_view> words = splitWords(spaced);
    // Blank and comment-only lines still count in line but give no game. Unlike in parsePgn, a
    // line such as "startpos" gives a game without moves.
    if (!words.empty()) games.push_back(gameFromWords(words, line));
  }
  return games;
}

std::vector<GameText> parsePgn(std::string_view text) { return PgnReader(text).read(); }

bool looksLikePgn(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (isBlank(text[i])) {
      ++i;
    } else if (text[i] == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else {
      // The first character that is neither blank nor in a comment decides.
      return text[i] == '[';
    }
  }
  return false;
}

std::string normalizeMoveText(std::string_view word) {
  std::string squares;
  if (word.size() == 4) {
    squares = std::string(word);
  } else if (word.size() == 5 && word[2] == '-') {
    // Skips the dash at index 2: "H2-E2" gives "H2" and "E2", lowered below to "h2e2".
    squares = std::string(word.substr(0, 2)) + std::string(word.substr(3, 2));
  } else {
    return {};
  }
  for (std::size_t i = 0; i < squares.size(); ++i) {
    squares[i] = lower(squares[i]);
    // Even positions hold files a to i, odd ones ranks 0 to 9. Equal squares such as "a0a0" pass,
    // since only the form is tested.
    const bool ok = i % 2 == 0 ? squares[i] >= 'a' && squares[i] <= 'i' : squares[i] >= '0' && squares[i] <= '9';
    if (!ok) return {};
  }
  return squares;
}

}  // namespace zem
