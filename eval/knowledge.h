#pragma once

// How much the evaluation knows, from material alone up to the network. Each level is one
// function of the position from the side to move's point of view; the search picks one.
//   none    material only, by fixed piece values
//   small   material and piece placement: the boards that PrepareEvaluation blends, and tempo
//   medium  the classical evaluation (Evaluate), with its palace, pin and mobility terms
//   large   the network, or medium when the engine has none

#include "board/position.h"
#include "support/int_types.h"
#include "support/level_names.h"

namespace zem {

enum KnowledgeLevel : i32 {
  KnowledgeNone = 0,
  KnowledgeSmall = 1,
  KnowledgeMedium = 2,
  KnowledgeLarge = 3,
};

constexpr i32 KnowledgeLevelCount = 4;
// The network: it beat the classical evaluation in games.
constexpr i32 DefaultKnowledgeLevel = KnowledgeLarge;

constexpr i32 ClampKnowledgeLevel(i32 level) {
  return level < KnowledgeNone ? KnowledgeNone : level > KnowledgeLarge ? KnowledgeLarge : level;
}
// The levels' names: the graded options' names.
static_assert(KnowledgeLevelCount == GradedLevelCount);
constexpr const char16_t* const* KnowledgeLevelNames = GradedLevelNames;
constexpr const char16_t* KnowledgeLevelName(i32 level) { return KnowledgeLevelNames[ClampKnowledgeLevel(level)]; }

// The material-only level counts MaterialValueOfType (board/types.h).
i32 MaterialEvaluation(const Position& position);
i32 PlacementEvaluation(const Position& position);

}  // namespace zem
