#pragma once

// The rules of play on a repeated position: a side that checked with every move of the cycle,
// or checked or chased with every move and chased one same piece throughout, offends; the side
// that offends alone loses, and one that only checked loses against one that chased. Otherwise
// the repetition is a draw. The referee rules the third occurrence on both cycles, the search
// the second occurrence on its one cycle; both gather the moves the same way.

#include "board/position.h"
#include "rules/chase_rules.h"
#include "support/int_types.h"

namespace zem::rules {

// How a side played its moves of a cycle, weakest first.
enum class Persistence : u8 { None, Chase, Check };

// One side's moves of a cycle, gathered in any order. A move that gives check asks nothing
// more; any other move needs its chased pieces only while the tally is still open.
class PersistenceTally {
 public:
  bool Open() const { return !broken; }
  void AddCheck() {}
  void AddMove(PieceSet chased) {
    common = chasing ? common & chased : chased;
    chasing = true;
    if (common == 0) broken = true;
  }
  Persistence Result() const { return broken ? Persistence::None : chasing ? Persistence::Chase : Persistence::Check; }

 private:
  bool chasing = false;  // some move was no check
  bool broken = false;   // some move did neither, or the chases share no piece
  PieceSet common = 0;   // the pieces every chase so far chased
};

// Who loses a repetition; Nobody: a draw.
enum class RepetitionLoser : u8 { Nobody, SideToMove, Opponent };

struct RepetitionVerdict {
  RepetitionLoser loser = RepetitionLoser::Nobody;
  bool perpetualCheck = false;  // the loser checked with every move (else it chased)
};

// The verdict on the two sides' tallies of one or more cycles.
RepetitionVerdict JudgeCycle(const PersistenceTally& sideToMove, const PersistenceTally& opponent);

// The search's view: the position repeats the one before history entry `since` (an entry made
// by the side to move, with no capture or null move after it); the verdict on that cycle. The
// chases of a move are only worked out while they can still change the verdict.
RepetitionVerdict JudgeRepetition(const Position& position, u32 since);

}  // namespace zem::rules
