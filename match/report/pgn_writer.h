#pragma once

// The PGN text of a finished game: tags (with FEN for an opening that does not start from the
// start position), ICCS moves (H2-E2), each engine move's score, depth and time as a comment.

#include <string>
#include <string_view>
#include <vector>

#include "match/game/game.h"

namespace zem::match {

struct PgnContext {
  std::string event = "zemtool match";
  std::string date;  // YYYY.MM.DD
  int round = 1;
  std::string timeControl;  // empty: no tag
};

std::string FormatPgn(const GameRecord& game, const PgnContext& context);

// An engine move's score in its own units from its side, its depth and time: "+23/8 0.512s", or
// "0.512s" without a score.
std::string PgnMoveComment(const PlayedMove& move);
// Appends a word of the move text, wrapping at about 80 columns as PGN readers expect.
void AppendPgnWord(std::string& out, std::size_t& column, const std::string& word);
// A tag pair's line, its value quoted with quotes and backslashes escaped: [Name "value"].
std::string PgnTag(const char* name, const std::string& value);

// How to append games to a PGN: keep its first `keep` bytes, dropping a last game that a kill
// cut short while it was written (the games FormatPgn writes end with their result), and write
// `separator` before the next game so that it starts after a blank line. `rounds` are the games
// of the match's results file in its order: the runner writes a game's PGN just before its
// result line, so a PGN of those games and one more was left by a runner stopped in between, and
// that game is dropped too, to be played again.
struct PgnContinuation {
  std::size_t keep = 0;
  std::string separator;
};
PgnContinuation ContinuePgn(std::string_view pgn, const std::vector<int>& rounds = {});

// Empty when a match may append its games to this text: nothing yet, or games of tag lines and
// moves from its first byte (a last game cut short included: ContinuePgn drops it). Given
// players, every whole game must be between the two (either colour), as the games of one match
// are. Else why not, to refuse the file before it is touched.
std::string PgnRefusal(std::string_view pgn, const std::vector<std::string>& players = {});

}  // namespace zem::match
