#pragma once

// Move names as Xiangqi players write them: piece, file, direction, then a file or a number of
// steps ("炮二平五", "马８进７"). Red counts files from its right in Chinese numerals, black from
// its own right in full-width digits; two or more like pieces on one file are told apart by
// their place along the file (前, 中, 后). The same names in traditional characters, with each
// side's pieces as its set carves them ("炮二平五", "馬８進７"), and in the WXF notation of the
// English-speaking clubs ("C2=5", "H8+7", front and rear of two like pieces "R+" and "R-").

#include <string>
#include <string_view>

#include "board/position.h"

namespace zem::gui {

enum class Script { Simplified, Traditional };

// The name of a legal move of the side to move, in UTF-8; empty for a move that moves no piece
// of that side.
std::string ChineseMoveName(const Position& position, Move move, Script script = Script::Simplified);
// The same from a FEN and a coordinate move ("h2e2").
std::string ChineseMoveName(std::string_view fen, std::string_view move, Script script = Script::Simplified);
std::string WxfMoveName(const Position& position, Move move);

// The legal move that a word names in coordinates ("h2e2", "H2-E2"), in Chinese of either script
// (with Chinese numerals, full-width or plain digits) or in WXF; 0 when it names none, or more
// than one.
Move ReadMoveName(const Position& position, std::string_view word);

}  // namespace zem::gui
