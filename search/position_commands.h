#pragma once

#include <vector>

#include "board/position.h"
#include "support/int_types.h"
#include "support/wide_string.h"

namespace zem {

// A game longer than this many history entries (the start entry and 299 moves) is not played on.
constexpr u32 MaxGameHistory = 300;

// "position": loads the FEN text and plays the move texts in order. A move that is not legal
// here is skipped; a text naming a square off the board ends the list; at most 299 moves apply.
void SetPosition(Position& position, const MxStringW& fenText,
                 const std::vector<MxStringW>& moveTexts);

// "banmoves": replaces the list by the moves named by the texts, 0 for a text that names a
// square off the board (0 bans nothing).
void SetBannedMoves(std::vector<u32>& bannedMoves, const std::vector<MxStringW>& moveTexts);

}  // namespace zem
