#pragma once

// Move names as Xiangqi players write them: piece, file, direction, then a file or a number of
// steps ("炮二平五", "马８进７"). Red counts files from its right in Chinese numerals, black from
// its own right in full-width digits; two or more like pieces on one file are told apart by
// their place along the file (前, 中, 后).

#include <string>
#include <string_view>

#include "board/position.h"

namespace zem::gui {

// The name of a legal move of the side to move, in UTF-8; empty for a move that moves no piece
// of that side.
std::string ChineseMoveName(const Position& position, Move move);
// The same from a FEN and a coordinate move ("h2e2").
std::string ChineseMoveName(std::string_view fen, std::string_view move);

}  // namespace zem::gui
