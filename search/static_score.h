#pragma once

// The static evaluation of a search node at the search's knowledge level.

#include "board/position.h"
#include "eval/evaluate.h"
#include "eval/knowledge.h"
#include "eval/nnue/evaluate_network.h"
#include "search/correction_history.h"
#include "search/pruning.h"
#include "search/scores.h"
#include "search/thread_search.h"
#include "support/int_types.h"

namespace zem {

// From the side to move's point of view. Only the classical evaluation reads the window (its
// lazy exits); large without a network is the classical evaluation.
inline i32 KnowledgeEvaluation(ThreadSearch& thread, i32 alpha, i32 beta) {
  const Position& position = thread.position;
  switch (thread.shared.settings.knowledgeLevel) {
    case KnowledgeNone:
      return MaterialEvaluation(position);
    case KnowledgeSmall:
      return PlacementEvaluation(position);
    case KnowledgeLarge:
      if (const nnue::Network* network = thread.shared.network.get(); network != nullptr) {
        return nnue::EvaluateNetwork(*network, position, thread.accumulators);
      }
      break;
    default:
      break;
  }
  return Evaluate(position, alpha, beta);
}

// The evaluation as a search score: only real draws carry the draw value.
inline i32 StaticScore(ThreadSearch& thread, i32 alpha, i32 beta) {
  const i32 v = KnowledgeEvaluation(thread, alpha, beta);
  return v == DrawScoreAt(static_cast<i32>(thread.position.searchPly)) ? v - 1 : v;
}

// The static score as a level's search reads it: the evaluation moved by the correction history
// where the level keeps one.
inline i32 CorrectedStaticScore(ThreadSearch& thread, const CorrectionParams& correction, i32 alpha, i32 beta) {
  const i32 raw = StaticScore(thread, alpha, beta);
  if (!correction.pawn && !correction.material) return raw;
  return CorrectedScore(
      raw, CorrectionSlotsOf(thread.histories->correction, thread.position, correction.pawn, correction.material));
}

}  // namespace zem
