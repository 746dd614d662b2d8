#pragma once

// Repetition cycles and their rulings by the rules of play, for the referee (which plays each
// cycle twice and rules the third occurrence) and the search (which rules the second).

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "match/game/referee.h"

namespace zem::match::testing {

struct CycleCase {
  const char* name;
  const char* fen;
  const char* cycle;  // the moves of one cycle, red first; played twice
  Outcome outcome;
  const char* reason;
};

const CycleCase Cycles[] = {
    // Confirmed by fairy-stockfish, which rules perpetual check (not chases) in its version here.
    {"perpetual_check", "4k4/R8/9/9/9/9/9/9/9/3K5 w", "a8a9 e9e8 a9a8 e8e9", Outcome::BlackWins, "perpetual check"},
    {"rook_chases_cannon", "5k3/9/9/8R/c8/9/9/9/9/3K5 w", "i6i5 a5a6 i5i6 a6a5", Outcome::BlackWins, "perpetual chase"},
    {"rook_chases_elephant", "2b6/5k3/R8/9/9/9/9/9/9/3K5 w", "a7a9 c9e7 a9a7 e7c9", Outcome::BlackWins,
     "perpetual chase"},
    {"rook_chases_advisor", "3a1k3/9/9/9/9/9/9/9/4R4/3K5 w", "e1d1 d9e8 d1e1 e8d9", Outcome::BlackWins,
     "perpetual chase"},
    {"rook_chases_crossed_pawn", "5k3/9/9/9/9/3p5/9/9/4R4/3K5 w", "e1d1 d4e4 d1e1 e4d4", Outcome::BlackWins,
     "perpetual chase"},
    {"rook_chases_unprotected_knight", "n3k4/9/9/9/9/9/9/9/2R6/3K5 w", "c1a1 a9c8 a1c1 c8a9", Outcome::BlackWins,
     "perpetual chase"},
    // The same knight protected by a rook: a rook is no lesser attacker.
    {"rook_attacks_protected_knight", "n1r1k4/9/9/9/9/9/9/9/2R6/3K5 w", "c1a1 a9c8 a1c1 c8a9", Outcome::Draw,
     "repetition"},
    // A knight is: the protected rook is chased all the same.
    {"knight_chases_protected_rook", "r2r1k3/9/N8/9/9/9/9/9/9/R3K4 w", "a7c8 a9b9 c8a7 b9a9", Outcome::BlackWins,
     "perpetual chase"},
    // Knight against knight: chased when the attacked knight cannot take back (its legs blocked
    // by its own pawns), an offer to exchange when it can.
    {"knight_chases_knight_that_cannot_take_back", "4k4/9/2n6/2p6/p8/1N7/9/9/9/3K5 w", "b4d5 c7a6 d5b4 a6c7",
     Outcome::BlackWins, "perpetual chase"},
    {"knights_attacking_each_other", "4k4/9/2n6/9/9/1N7/9/9/9/3K5 w", "b4d5 c7a6 d5b4 a6c7", Outcome::Draw,
     "repetition"},
    // The knight moves out of a rook's way in turn: each move uncovers an attack on the black knight.
    {"chase_uncovered_by_a_screen", "n3k4/9/9/9/N8/9/9/9/9/R1RK5 w", "a5c4 a9c8 c4a5 c8a9", Outcome::BlackWins,
     "perpetual chase"},
    // Pawns (and the king) may attack again and again.
    {"pawn_attacks_cannon", "3k5/9/3c5/4P4/9/9/9/9/9/5K3 w", "e6d6 d7e7 d6e6 e7d7", Outcome::Draw, "repetition"},
    {"idle_moves", "4k4/9/9/9/9/9/9/9/9/3K5 w", "d0d1 e9e8 d1d0 e8e9", Outcome::Draw, "repetition"},
    // Check and chase in turn, the chases all of one cannon: as forbidden as either alone.
    {"check_and_chase_in_turn", "4k4/9/9/R8/2c6/9/9/9/9/3K5 w", "a6a9 e9e8 a9a5 c5c6 a5a8 e8e9 a8a6 c6c5",
     Outcome::BlackWins, "perpetual chase"},
};

// The moves of one cycle.
inline std::vector<std::string> CycleMoves(const CycleCase& c) {
  std::istringstream in(c.cycle);
  std::vector<std::string> moves;
  for (std::string move; in >> move;) moves.push_back(move);
  return moves;
}

inline void PrintTo(const CycleCase& c, std::ostream* out) { *out << c.name; }

}  // namespace zem::match::testing
