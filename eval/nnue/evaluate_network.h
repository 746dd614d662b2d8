#pragma once

// The network's score of a position, from the side to move's point of view, in the units of the
// classical evaluation, within +-NetworkScoreLimit so that it never reads as a mate.

#include "board/position.h"
#include "eval/nnue/accumulator.h"
#include "eval/nnue/network.h"
#include "eval/nnue/simd.h"
#include "support/int_types.h"

namespace zem::nnue {

constexpr i32 NetworkScoreLimit = 20000;

// The layers after the first, on given sums.
i32 PropagateNetwork(const Network& network, const Accumulator& sums, Side sideToMove, Kernel kernel);
// In a search: the sums kept per ply on the stack.
i32 EvaluateNetwork(const Network& network, const Position& position, AccumulatorStack& stack);
// From the pieces alone, for tools and tests.
i32 EvaluateNetworkFresh(const Network& network, const Position& position, Kernel kernel);

}  // namespace zem::nnue
