#include "board/position_text.h"

#include <array>
#include <string>
#include <string_view>

#include "board/types.h"

namespace zem {

namespace {

Move MoveOfText(const MxStringW& text) {
  return textToMove(std::u16string_view(text.Text(), static_cast<size_t>(text.Length())));
}

// Moves kept when a long game is reloaded: enough for any repetition a game can still claim, and
// few enough that the reloaded history has room for many more moves before the next reload.
constexpr u32 KeptPlies = 200;
static_assert(KeptPlies + 1 < MaxGameHistory);

// The history holds MaxGameHistory entries, but a game may run longer (a controller that sends
// the position after the last capture or pawn move may send hundreds of moves). The position
// is reloaded from its current board with the moves since the last capture replayed, at most
// KeptPlies of them: a repetition never reaches back across a capture, so every verdict
// repetitionStatus could give is kept, and the engine goes on from the position actually reached.
void ReloadKeepingRecentMoves(Position& position) {
  u32 first = position.historyCount;
  while (first > 1 && position.history[first - 1].captured == 0 && position.historyCount - first < KeptPlies) {
    --first;
  }
  std::array<Move, KeptPlies> kept{};
  const u32 count = position.historyCount - first;
  for (u32 i = 0; i < count; ++i) kept[i] = position.history[first + i].move;
  for (u32 i = 0; i < count; ++i) position.unmakeMove();
  const std::string fen = fenOf(position);
  position.loadFen(std::string_view(fen));
  for (u32 i = 0; i < count; ++i) position.makeMove(kept[i]);
}

}  // namespace

std::string SetPosition(Position& position, const MxStringW& fenText, const std::vector<MxStringW>& moveTexts,
                        std::vector<MxStringW>* skipped) {
  const std::u16string_view fen(fenText.Text(), static_cast<size_t>(fenText.Length()));
  // A board no game can reach would be searched to nonsense (a king taken at once): the engine
  // keeps the position it had.
  std::string fault = fenFault(fen);
  if (!fault.empty()) return fault;
  position.loadFen(fen);
  for (std::size_t i = 0; i < moveTexts.size(); ++i) {
    const MxStringW& text = moveTexts[i];
    if (position.historyCount >= MaxGameHistory) ReloadKeepingRecentMoves(position);
    const Move move = MoveOfText(text);
    if (move == NoMove) {
      if (skipped != nullptr)
        skipped->insert(skipped->end(), moveTexts.begin() + static_cast<long>(i), moveTexts.end());
      break;
    }
    // An illegal move is the controller's slip; the game it sends goes on after it.
    if (position.isValidMove(move) && position.makeMove(move)) continue;
    if (skipped != nullptr) skipped->push_back(text);
  }
  return fault;
}

void SetBannedMoves(std::vector<u32>& bannedMoves, const std::vector<MxStringW>& moveTexts) {
  bannedMoves.clear();
  for (const MxStringW& text : moveTexts) bannedMoves.push_back(MoveOfText(text));
}

}  // namespace zem
