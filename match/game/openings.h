#pragma once

// Opening lines: one a line, a FEN, or "startpos" or a FEN followed by coordinate moves, or
// moves alone (from the start position); "#" starts a comment. Every line is checked by the
// rules before a game is played from it.

#include <string>
#include <string_view>
#include <vector>

#include "match/game/game.h"

namespace zem::match {

// The openings of the text; on a bad line, error names it and the result is empty.
std::vector<Opening> ParseOpenings(std::string_view text, std::string& error);
// The set that ships with the runner: common first moves of both sides.
std::vector<Opening> DefaultOpenings();

}  // namespace zem::match
