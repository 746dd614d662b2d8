#pragma once

// What the singular test makes of a search of the other moves: the stored move stands alone
// (extend it, by two plies when far alone at a zero-window node while the line has room for
// another double extension), or several moves reach the reduced beta and it is at least the
// node's beta (multi-cut), or another move is about as good while the stored score already beats
// beta (search the stored move a ply shallower: the node is likely to fail high anyway), or
// nothing follows.

#include "search/pruning.h"
#include "search/scores.h"
#include "support/int_types.h"

namespace zem {

enum class SingularOutcome : i32 { None, Extend, DoubleExtend, MultiCut, Reduce };

// Double extensions a line may hold: each makes its subtree two plies deeper, so that unbounded
// they could lengthen a line without end.
constexpr i32 MaxDoubleExtensions = 4;

// The test's inputs besides the search of the other moves: the node's beta, the stored move's
// lower bound, the node's kind, and the double extensions already on the line.
struct SingularNode {
  i32 beta;
  i32 storedScore;
  bool pvNode;
  i32 doubleExtensions;
};

// others: the score of the search without the stored move against singularBeta (a zero-window
// result).
constexpr SingularOutcome JudgeSingular(i32 others, i32 singularBeta, const SingularNode& node,
                                        const ExtensionParams& params) {
  if (others < singularBeta) {
    const bool doubles = !node.pvNode && node.doubleExtensions < MaxDoubleExtensions;
    return doubles && others < singularBeta - params.doubleMargin ? SingularOutcome::DoubleExtend
                                                                  : SingularOutcome::Extend;
  }
  if (node.pvNode) return SingularOutcome::None;
  if (params.multiCut && singularBeta >= node.beta) return SingularOutcome::MultiCut;
  if (node.storedScore >= node.beta) return SingularOutcome::Reduce;
  return SingularOutcome::None;
}

// What the singular test made of a node's stored move: plies to add to it, or the score that
// settles the node (multi-cut), NoScore otherwise.
struct SingularResult {
  i32 extension = 0;
  i32 cutScore = NoScore;
};

}  // namespace zem
