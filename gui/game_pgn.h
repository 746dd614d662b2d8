#pragma once

// The page's games as PGN: the moves in ICCS coordinates, in Chinese (either script) or in WXF,
// the engine's score and time after its own moves only, and the Termination and Reason tags of
// a game that is over. A PGN read in may name its moves in any of those forms.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/game_line.h"

namespace zem::gui {

enum class MoveFormat { Iccs, Chinese, ChineseTraditional, Wxf };

// "iccs", "chinese", "traditional" or "wxf".
std::optional<MoveFormat> MoveFormatNamed(std::string_view name);

struct PgnHeader {
  std::string event = "zemtool gui";
  std::string date;  // "2027.01.04"
  std::string red, black;
  std::string result = "*";
  std::string reason;       // empty while the game goes on
  std::string termination;  // PGN's words: "normal", "time forfeit", empty while the game goes on
  std::string opening;
};

std::string WriteGamePgn(const PgnHeader& header, const GameLine& game, MoveFormat format);

// The first game of the text, played out on `game`; empty on success, else what is wrong, with
// the move named by its number and side as the PGN numbers it ("move 2, black's: ...").
std::string ReadGamePgn(std::string_view text, GameLine& game);

}  // namespace zem::gui
