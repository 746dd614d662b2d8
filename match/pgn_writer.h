#pragma once

// The PGN text of a finished game: tags (with FEN for an opening that does not start from the
// start position), ICCS moves (H2-E2), each engine move's score, depth and time as a comment.

#include <string>
#include <string_view>

#include "match/game.h"

namespace zem::match {

struct PgnContext {
  std::string event = "zemtool match";
  std::string date;  // YYYY.MM.DD
  int round = 1;
  std::string timeControl;  // empty: no tag
};

std::string FormatPgn(const GameRecord& game, const PgnContext& context);

// How to append games to a PGN: keep its first `keep` bytes, dropping a last game that a kill
// cut short while it was written (the games FormatPgn writes end with their result), and write
// `separator` before the next game so that it starts after a blank line.
struct PgnContinuation {
  std::size_t keep = 0;
  std::string separator;
};
PgnContinuation ContinuePgn(std::string_view pgn);

}  // namespace zem::match
