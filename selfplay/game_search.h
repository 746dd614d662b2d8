#pragma once

// The search as self-play uses it: one engine per game thread, no output, no book, no clock,
// a fixed node count or depth per move. The only place in self-play that knows the engine.

#include <memory>
#include <string>

#include "board/position.h"
#include "eval/knowledge.h"
#include "support/int_types.h"

namespace zem {
struct MainSearch;
}

namespace zem::selfplay {

struct SearchBudget {
  u64 nodes = 0;  // per move, when not 0
  i32 depth = 0;  // per move, when nodes is 0
};

// The evaluation the games are played with.
struct Evaluation {
  i32 knowledge = DefaultKnowledgeLevel;
  std::string networkFile;  // the network of knowledge large, UTF-8; empty: the built-in one
};

struct SearchAnswer {
  Move best = NoMove;
  i32 score = 0;
  bool scored = false;  // false for a forced move, which the search answers without a score
};

class GameSearch {
 public:
  // An engine with a table of 2^log2Bytes bytes, on any thread.
  explicit GameSearch(i32 hashLog2Bytes);
  ~GameSearch();
  GameSearch(const GameSearch&) = delete;
  GameSearch& operator=(const GameSearch&) = delete;

  // Empty, or why the network file was refused (the engine then keeps the built-in network).
  std::string UseEvaluation(const Evaluation& evaluation);
  // An empty table, so that a game does not depend on the games searched before it.
  void NewGame();
  // The best move and its score from the side to move; the position's history since its root
  // is what the search sees of repetitions.
  SearchAnswer Search(const Position& position, const SearchBudget& budget);

 private:
  std::unique_ptr<MainSearch> engine;
};

}  // namespace zem::selfplay
