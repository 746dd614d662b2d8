#pragma once

// Walks over positions for property tests: every node of a legal-move tree, and random
// playouts with a fixed seed.

#include <random>

#include "board/perft.h"
#include "board/position.h"

namespace zem::testing {

// Calls visit(position) at every node of the tree down to depth plies.
template <typename Visit>
void VisitTree(Position& position, int depth, Visit&& visit) {
  visit(position);
  if (depth == 0) return;
  Move moves[MaxMoveEntries];
  const int count = generateLegalMoves(position, moves);
  for (int i = 0; i < count; ++i) {
    position.makeMove(moves[i]);
    VisitTree(position, depth - 1, visit);
    position.unmakeMove();
  }
}

// Plays `plies` random legal moves (fewer if the game ends), calling visit after each, then
// takes them all back.
template <typename Visit>
void RandomPlayout(Position& position, std::mt19937& random, int plies, Visit&& visit) {
  int made = 0;
  for (; made < plies; ++made) {
    Move moves[MaxMoveEntries];
    const int count = generateLegalMoves(position, moves);
    if (count == 0) break;
    position.makeMove(moves[std::uniform_int_distribution<int>(0, count - 1)(random)]);
    visit(position);
  }
  for (; made > 0; --made) position.unmakeMove();
}

}  // namespace zem::testing
