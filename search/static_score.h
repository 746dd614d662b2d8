#pragma once

// The static evaluation of a search node at the search's knowledge level.

#include "board/position.h"
#include "eval/evaluate.h"
#include "eval/knowledge.h"
#include "eval/nnue/evaluate_network.h"
#include "search/correction_history.h"
#include "search/hash_table.h"
#include "search/pruning.h"
#include "search/scores.h"
#include "search/shared_search.h"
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

// An evaluation as a search score at the ply: only real draws carry the draw value.
constexpr i32 AsStaticScore(i32 evaluation, i32 ply) {
  return evaluation == DrawScoreAt(ply) ? evaluation - 1 : evaluation;
}

inline i32 StaticScore(ThreadSearch& thread, i32 alpha, i32 beta) {
  return AsStaticScore(KnowledgeEvaluation(thread, alpha, beta), static_cast<i32>(thread.position.searchPly));
}

// What KnowledgeEvaluation of the positions of a search from this root depends on besides them:
// the network's evaluation on the network alone, the classical ones on their boards' blend.
inline EvaluationIdentity EvaluationIdentityOf(const SharedSearch& shared, const Position& root) {
  EvaluationIdentity identity;
  identity.knowledge = shared.settings.knowledgeLevel;
  if (identity.knowledge == KnowledgeLarge && shared.network != nullptr) {
    identity.network = shared.network->checksum;
    return identity;
  }
  const BlendFactors blend = ComputeBlendFactors(root);
  identity.blend[0] = blend.materialWeight;
  identity.blend[1] = blend.phase;
  identity.blend[2] = blend.attackLevel[Black];
  identity.blend[3] = blend.attackLevel[Red];
  return identity;
}

// The static score as a level's search reads it: the evaluation moved by the correction history
// where the level keeps one.
inline i32 CorrectedStaticScore(ThreadSearch& thread, const CorrectionParams& correction, i32 alpha, i32 beta) {
  const i32 raw = StaticScore(thread, alpha, beta);
  if (!KeepsCorrection(correction)) return raw;
  return CorrectedScore(
      raw, CorrectionSlotsOf(thread.histories->correction, thread.position, correction.pawn, correction.material));
}

}  // namespace zem
