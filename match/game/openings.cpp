/*
 * Reads opening lines from text and keeps those that can be played. ParseOpenings cuts the text
 * into lines, strips comments and splits the words; ParseLine sorts them into a position and
 * moves, then has a fresh Referee play them through. The built-in set takes the same path.
 */
#include "match/game/openings.h"

#include "board/position.h"
#include "match/engine/engine_client.h"

namespace zem::match {

namespace {

// Central cannon, pawn, elephant, horse and corner-cannon openings with the usual replies,
// a few moves deep so that the engines meet varied but sound positions.
constexpr std::string_view DefaultOpeningText = R"(
h2e2 h9g7
h2e2 h9g7 h0g2 i9h9
h2e2 b9c7 h0g2 a9b9
h2e2 h7e7
h2e2 b7e7
h2e2 c6c5
c3c4 g6g5
c3c4 h7e7
c3c4 c9e7
g3g4 c6c5
c0e2 h7e7
c0e2 c6c5
c0e2 h9g7
h0g2 g6g5
b0c2 h9g7
h2d2 h9g7
)";

// Checks the form only, files a to i and ranks 0 to 9; whether the move is legal is left to the
// referee.
bool IsMoveWord(std::string_view w) {
  return w.size() == 4 && w[0] >= 'a' && w[0] <= 'i' && w[1] >= '0' && w[1] <= '9' && w[2] >= 'a' && w[2] <= 'i' &&
         w[3] >= '0' && w[3] <= '9';
}

// Needs at least one word, as the first is read unchecked. Returns the problem, or an empty
// string.
std::string ParseLine(const std::vector<std::string>& words, Opening& opening) {
  std::size_t at = 0;
  if (words[at] == "position") ++at;
  if (at < words.size() && words[at] == "startpos") {
    opening.fen = std::string(StartFen);
    ++at;
  } else {
    if (at < words.size() && words[at] == "fen") ++at;
    // A slash marks a FEN. Its fields were split at spaces, so they are joined again up to "moves"
    // or the first move word.
    if (at < words.size() && words[at].find('/') != std::string::npos) {
      std::string fen;
      while (at < words.size() && words[at] != "moves" && !IsMoveWord(words[at])) {
        fen += (fen.empty() ? "" : " ") + words[at++];
      }
      opening.fen = fen;
    } else {
      opening.fen = std::string(StartFen);
    }
  }
  if (at < words.size() && words[at] == "moves") ++at;
  for (; at < words.size(); ++at) {
    if (words[at] == ":") continue;  // the book lines' mark of a recommended reply
    if (!IsMoveWord(words[at])) return "\"" + words[at] + "\" is not a coordinate move";
    opening.moves.push_back(words[at]);
  }
  Referee referee;
  return referee.Load(opening.fen, opening.moves);
}

}  // namespace

std::vector<Opening> ParseOpenings(std::string_view text, std::string& error) {
  std::vector<Opening> openings;
  int lineNumber = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // After the last line this passes the end of the text, which stops the loop.
    start = end + 1;
    // Blank and comment lines count too, so the number in an error matches the text.
    ++lineNumber;
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    const std::vector<std::string> words = SplitWords(line);
    if (words.empty()) continue;
    Opening opening;
    std::string problem = ParseLine(words, opening);
    if (!problem.empty()) {
      error = "line " + std::to_string(lineNumber) + ": " + problem;
      // One bad line drops the openings already read.
      return {};
    }
    opening.text = std::string(line);
    openings.push_back(std::move(opening));
  }
  if (openings.empty()) error = "no openings";
  return openings;
}

std::vector<Opening> DefaultOpenings() {
  std::string error;
  return ParseOpenings(DefaultOpeningText, error);
}

}  // namespace zem::match
