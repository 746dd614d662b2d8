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

// The stack of later layers that scores the position: with N stacks, (pieces on the board - 1)
// * N / 32, so that the stacks split the counts from 2 to 32 evenly.
int StackOf(const Network& network, const Position& position);
// The layers after the first, on given sums, through one stack.
i32 PropagateNetwork(const Network& network, const Accumulator& sums, Side sideToMove, int stack, Kernel kernel);
// In a search: the sums kept per ply on the stack.
i32 EvaluateNetwork(const Network& network, const Position& position, AccumulatorStack& stack);
// From the pieces alone, for tools and tests.
i32 EvaluateNetworkFresh(const Network& network, const Position& position, Kernel kernel);

}  // namespace zem::nnue
