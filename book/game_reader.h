#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zem {

// One move of an input game as written, with the line it stands on for warnings.
struct GameMove {
  std::string text;
  int line = 0;
};

// One game of an input file, not yet checked against the rules.
struct GameText {
  std::string fen;  // empty: the start position
  int line = 0;     // line on which the game starts
  std::vector<GameMove> moves;
};

// Move-line files: one game per line, # starts a comment that runs to the end of the line.
//   h2e2 h9g7 h0g2             moves from the start position
//   h2e2 h9g7 : h0g2           ":" marks a recommended reply; it counts as a played move
//   startpos moves h2e2 h9g7   the same in the words of the "position" command
//   fen FEN moves h2e2 ...     moves from the position that the FEN text describes
// A leading "position" word is allowed before "startpos" or "fen"; "moves" is optional after
// "startpos". Moves may be written h2e2, h2-e2 or H2-E2.
std::vector<GameText> parseMoveLines(std::string_view text);

// PGN files with ICCS moves (H2-E2): tag pairs ([FEN "..."] sets the start position), move
// numbers, {comments}, ; comments, (variations), $ annotations and results are understood.
std::vector<GameText> parsePgn(std::string_view text);

// True when the first thing in the text, past blank lines and # comments, is a PGN tag.
bool looksLikePgn(std::string_view text);

// The four-character coordinate text of an input move ("H2-E2" and "h2e2" both give "h2e2"),
// or an empty text when it is not of either form.
std::string normalizeMoveText(std::string_view word);

}  // namespace zem
