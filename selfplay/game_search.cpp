#include "selfplay/game_search.h"

#include "search/engine.h"

namespace zem::selfplay {

namespace {

// A node limit is checked at every input poll; a fine poll keeps the overshoot small.
constexpr u32 NodeLimitPollMask = 255;

}  // namespace

GameSearch::GameSearch(i32 hashLog2Bytes) : engine(std::make_unique<Engine>()) {
  engine->hashTable.ResizeHashTable(hashLog2Bytes);
  engine->settings.useBook = false;
  engine->settings.threads = 1;
}

GameSearch::~GameSearch() = default;

void GameSearch::NewGame() {
  engine->hashTable.ClearHashTable();
  // No random opening entries: they draw from the process-wide generator, which the game
  // threads would share; self-play makes its own openings.
  engine->hashTable.seeded = 0;
}

SearchAnswer GameSearch::Search(const Position& position, const SearchBudget& budget) {
  SearchLimits& limits = engine->limits;
  limits = SearchLimits{};
  if (budget.nodes > 0) {
    limits.mode = ModeNodes;
    limits.nodeLimit = budget.nodes;
    limits.depthLimit = MaxDepth;
    limits.pollMask = NodeLimitPollMask;
  } else {
    limits.mode = ModeDepth;
    limits.depthLimit = budget.depth;
  }
  engine->position.copyFrom(position);
  // Only a search that ranks root moves sets the score; the trivial answers leave it.
  engine->uci.bestScore = NoScore;
  SearchAnswer answer;
  RunSearch(*engine, &answer.best);
  answer.scored = engine->uci.bestScore != NoScore;
  if (answer.scored) answer.score = engine->uci.bestScore;
  return answer;
}

}  // namespace zem::selfplay
