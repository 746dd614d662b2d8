#pragma once

// The position and banned moves that the protocols' "position" and "banmoves" commands name, from
// their FEN and move texts.

#include <string>
#include <vector>

#include "board/position.h"
#include "support/int_types.h"
#include "support/wide_string.h"

namespace zem {

// The most history entries a game keeps (the start entry and 299 moves); the rest of the history
// is the search's room.
constexpr u32 MaxGameHistory = 300;

// "position": loads the FEN text and plays the move texts in order. A move that is not legal
// here is skipped; a text naming a square off the board ends the list. A game longer than the
// history is reloaded from its current board with its recent moves, so every move applies.
// skipped, when given, receives the texts that were not played. A FEN that is no position of a
// game (fenFault) is refused: the position stays as it was, and the reason is returned; empty
// when the position was set.
std::string SetPosition(Position& position, const MxStringW& fenText, const std::vector<MxStringW>& moveTexts,
                        std::vector<MxStringW>* skipped = nullptr);

// "banmoves": replaces the list by the moves named by the texts, 0 for a text that names a
// square off the board (0 bans nothing).
void SetBannedMoves(std::vector<u32>& bannedMoves, const std::vector<MxStringW>& moveTexts);

}  // namespace zem
