#include "selfplay/game_search.h"

#include "search/engine_options.h"
#include "search/main_search.h"
#include "support/text_codec.h"

namespace zem::selfplay {

namespace {

// A node limit is checked at every input poll; a fine poll keeps the overshoot small.
constexpr u32 NodeLimitPollMask = 255;

}  // namespace

GameSearch::GameSearch(i32 hashLog2Bytes) : engine(std::make_unique<MainSearch>()) {
  engine->shared.hashTable.ResizeHashTable(hashLog2Bytes);
  SetBookUse(*engine, false);
  SetSearchThreads(*engine, 1);
}

GameSearch::~GameSearch() = default;

std::string GameSearch::UseEvaluation(const Evaluation& evaluation) {
  SetKnowledgeLevel(*engine, evaluation.knowledge);
  // Self-play plays nothing with a refused file, so the reason alone is what it reports.
  if (evaluation.networkFile.empty()) return {};
  const std::optional<NetworkRefusal> refused =
      SetNetworkFile(*engine, FromCodePage(evaluation.networkFile.c_str(), Utf8CodePage));
  return refused ? refused->reason : std::string();
}

void GameSearch::NewGame() {
  engine->shared.hashTable.ClearHashTable();
  // No random opening entries: they draw from the process-wide generator, which the game
  // threads would share; self-play makes its own openings.
  engine->shared.hashTable.seeded = false;
  // Nor does the correction history of the last game carry over.
  ++engine->shared.gameNumber;
}

SearchAnswer GameSearch::Search(const Position& position, const SearchBudget& budget) {
  SearchLimits& limits = engine->shared.limits;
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
  engine->thread.position.copyFrom(position);
  // Only a search that ranks root moves sets the score; the trivial answers leave it.
  engine->thread.bestScore = NoScore;
  SearchAnswer answer;
  RunSearch(*engine, &answer.best);
  answer.scored = engine->thread.bestScore != NoScore;
  if (answer.scored) answer.score = engine->thread.bestScore;
  return answer;
}

}  // namespace zem::selfplay
