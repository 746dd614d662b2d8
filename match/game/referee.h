#pragma once

// The rules of a game as ZEM's board code keeps them: which moves may be played and, after every
// move, whether the game is over and why.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/position.h"
#include "rules/chase_rules.h"
#include "rules/plain_board.h"
#include "match/game/game_ending.h"
#include "support/int_types.h"

namespace zem::match {

enum class Outcome { None, RedWins, BlackWins, Draw };

struct Ruling {
  Outcome outcome = Outcome::None;
  Ending ending = Ending::None;
  std::string reason;  // for people: the ending's name, or more words about it
};

// A ruling whose reason is the ending's name.
inline Ruling RulingOf(Outcome outcome, Ending ending) { return {outcome, ending, std::string(EndingName(ending))}; }

struct RuleLimits {
  i32 movesWithoutCapture = 60;  // moves each; 0: no limit
  i32 gameMoves = 300;           // moves each, counted from the opening position; 0: no limit
};

class Referee {
 public:
  Referee();
  // The opening: a FEN and moves from it. Empty on success, else the first problem.
  std::string Load(std::string_view fen, const std::vector<std::string>& moves);
  // Plays a move in coordinate text if it is legal for the side to move; false otherwise.
  bool Play(std::string_view moveText);
  // The verdict on the position after the last move.
  Ruling Judge(const RuleLimits& limits) const;

  bool RedToMove() const { return position->side() == Red; }
  // The position an engine is told, the one after the last capture, and the moves since.
  const std::string& RootFen() const { return rootFen; }
  const std::vector<std::string>& MovesSinceRoot() const { return movesSinceRoot; }
  i32 Plies() const { return plies; }
  i32 PliesSinceCapture() const { return pliesSinceCapture; }
  bool HasLegalMove() const;

 private:
  // A position of the line since the last capture and the move that reached it.
  struct LinePosition {
    u64 lock[2] = {0, 0};
    bool check = false;          // the move gave check
    rules::PieceSet chased = 0;  // the pieces the move chased
  };

  void Reroot();
  Ruling JudgeRepetition() const;

  std::unique_ptr<Position> position;
  // Positions since the last capture, the first one before any move; the position's own
  // history restarts more often, so the cycles are judged on this one.
  std::vector<LinePosition> line;
  rules::PlainBoard board;
  std::string rootFen;
  std::vector<std::string> movesSinceRoot;
  i32 plies = 0;
  i32 pliesSinceCapture = 0;
};

}  // namespace zem::match
