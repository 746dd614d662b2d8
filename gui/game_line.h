#pragma once

// The game a page shows: a start position, the moves played from it with what the page needs
// for each (Chinese name, position after it, the engine's score), and a cursor, the ply on
// the board. A move played at an earlier ply replaces the moves after it, as in every GUI.

#include <string>
#include <string_view>
#include <vector>

#include "match/game/referee.h"
#include "support/int_types.h"

namespace zem::gui {

struct ShownMove {
  std::string move;  // coordinates, ranks 0..9 ("h2e2")
  std::string name;  // Chinese notation, simplified characters
  std::string nameTraditional;
  std::string wxf;
  std::string fenAfter;
  bool byEngine = false;
  bool hasScore = false;
  i32 score = 0;  // from the mover's side, as the engine reported it
  i32 depth = 0;
  i64 timeMs = 0;
};

// The rule limits of a game on the page: the 60-move rule, no cap on the game's length.
constexpr match::RuleLimits PageRules{60, 0};

// Empty when the text is a FEN of a position that can be played from, else what is wrong.
std::string CheckFen(std::string_view fen);

class GameLine {
 public:
  GameLine();
  // A new game from the FEN; empty on success, else why it is refused (the game unchanged).
  std::string Reset(std::string_view fen);
  // Plays the move at the cursor if the referee finds it legal and the game there is not over;
  // the moves after the cursor are dropped. Empty on success, else why not.
  std::string Play(std::string_view move, ShownMove details = {});
  // Moves the cursor (clamped to the game).
  void Goto(std::size_t ply);
  // Drops the last moves, down to `plies` moves; the cursor goes to the end.
  void Truncate(std::size_t plies);

  const std::string& StartFen() const { return startFen; }
  const std::vector<ShownMove>& Moves() const { return moves; }
  std::size_t Cursor() const { return cursor; }
  bool AtEnd() const { return cursor == moves.size(); }
  const std::string& FenAt(std::size_t ply) const { return ply == 0 ? startFen : moves[ply - 1].fenAfter; }
  const std::string& FenAtCursor() const { return FenAt(cursor); }
  bool RedToMoveAt(std::size_t ply) const;
  // The coordinate moves from the start to that ply.
  std::vector<std::string> MovesTo(std::size_t ply) const;
  // The legal moves at the cursor, none once the game there is decided.
  std::vector<std::string> LegalMovesAtCursor() const;
  // The referee's verdict on the position at that ply.
  match::Ruling RulingAt(std::size_t ply) const;

 private:
  std::string startFen;
  std::vector<ShownMove> moves;
  std::size_t cursor = 0;
};

// The legal moves of the side to move in the FEN's position, in coordinates.
std::vector<std::string> LegalMoves(std::string_view fen);

}  // namespace zem::gui
