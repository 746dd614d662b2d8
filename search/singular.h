#pragma once

// What the singular test makes of a search of the other moves: the stored move stands alone
// (extend it, by two plies when far alone at a zero-window node), or several moves reach the
// reduced beta and it is at least the node's beta (multi-cut), or nothing follows.

#include "search/pruning.h"
#include "search/scores.h"
#include "support/int_types.h"

namespace zem {

enum class SingularOutcome : i32 { None, Extend, DoubleExtend, MultiCut };

// others: the score of the search without the stored move against singularBeta (a zero-window
// result), beta the node's.
constexpr SingularOutcome JudgeSingular(i32 others, i32 singularBeta, i32 beta, const ExtensionParams& params,
                                        bool pvNode) {
  if (others < singularBeta) {
    return !pvNode && others < singularBeta - params.doubleMargin ? SingularOutcome::DoubleExtend
                                                                  : SingularOutcome::Extend;
  }
  if (params.multiCut && !pvNode && singularBeta >= beta) return SingularOutcome::MultiCut;
  return SingularOutcome::None;
}

// What the singular test made of a node's stored move: plies to add to it, or the score that
// settles the node (multi-cut), NoScore otherwise.
struct SingularResult {
  i32 extension = 0;
  i32 cutScore = NoScore;
};

}  // namespace zem
