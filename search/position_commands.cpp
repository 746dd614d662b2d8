/*
 * Turns the texts of the controller's position and banned-move commands into engine moves, then
 * plays them on the position or collects them in a list.
 */
#include "search/position_commands.h"

#include <string_view>

#include "board/types.h"

namespace zem {

namespace {

Move MoveOfText(const MxStringW& text) {
  return textToMove(std::u16string_view(text.Text(), static_cast<size_t>(text.Length())));
}

}  // namespace

void SetPosition(Position& position, const MxStringW& fenText,
                 const std::vector<MxStringW>& moveTexts) {
  position.loadFen(std::u16string_view(fenText.Text(), static_cast<size_t>(fenText.Length())));
  for (const MxStringW& text : moveTexts) {
    if (position.historyCount >= MaxGameHistory) break;
    const Move move = MoveOfText(text);
    // Stops at unreadable text, keeping the moves already played.
    if (move == NoMove) break;
    // An illegal move is the controller's slip; the game it sends goes on after it.
    if (position.isValidMove(move)) position.makeMove(move);
  }
}

void SetBannedMoves(std::vector<u32>& bannedMoves, const std::vector<MxStringW>& moveTexts) {
  bannedMoves.clear();
  // Unreadable texts are stored as 0 rather than dropped, so entries match the texts one for one.
  for (const MxStringW& text : moveTexts) bannedMoves.push_back(MoveOfText(text));
}

}  // namespace zem
