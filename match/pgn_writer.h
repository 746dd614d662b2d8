#pragma once

// The PGN text of a finished game: tags (with FEN for an opening that does not start from the
// start position), ICCS moves (H2-E2), each engine move's score, depth and time as a comment.

#include <string>

#include "match/game.h"

namespace zem::match {

struct PgnContext {
  std::string event = "zemtool match";
  std::string date;  // YYYY.MM.DD
  int round = 1;
  std::string timeControl;  // empty: no tag
};

std::string FormatPgn(const GameRecord& game, const PgnContext& context);

}  // namespace zem::match
