/*
 * Scores a position in two halves: the first layer's sums come from the accumulator code, and
 * PropagateNetwork then carries them as bytes through two hidden layers and an output layer. The
 * stack picked by piece count decides which block of weights the later layers read.
 * EvaluateNetwork keeps sums and scores in the caller's AccumulatorStack, while
 * EvaluateNetworkFresh starts from the pieces and keeps nothing.
 */
#include "eval/nnue/evaluate_network.h"

#include <algorithm>
#include <memory>

namespace zem::nnue {

// With 8 stacks, 2 pieces give 1 * 8 / 32 = 0, 17 give 16 * 8 / 32 = 4 and 32 give 31 * 8 / 32 =
// 7.
int StackOf(const Network& network, const Position& position) {
  if (network.shape.stacks == 1) return 0;
  int pieces = 0;
  for (int piece = 16; piece < 48; ++piece) pieces += position.pieceSquare[piece] != 0;
  return std::clamp((pieces - 1) * static_cast<int>(network.shape.stacks) / 32, 0,
                    static_cast<int>(network.shape.stacks) - 1);
}

i32 PropagateNetwork(const Network& network, const Accumulator& sums, Side sideToMove, int stack, Kernel kernel) {
  const NetworkShape& shape = network.shape;
  const int l1 = static_cast<int>(shape.l1);
  const int l2 = static_cast<int>(shape.l2);
  const int l3 = static_cast<int>(shape.l3);
  const std::size_t s = static_cast<std::size_t>(stack);
  alignas(CacheLineBytes) u8 input[2 * MaxL1];
  alignas(CacheLineBytes) u8 hidden1[MaxHiddenWidth];
  alignas(CacheLineBytes) u8 hidden2[MaxHiddenWidth];
  // The mover's half must come first, because each row of hidden1Weights is laid out in that
  // order.
  ClampToBytes(kernel, sums.values[sideToMove], input, l1);
  ClampToBytes(kernel, sums.values[opponentOf(sideToMove)], input + l1, l1);
  // Stack s starts after s * l2 whole rows: with l1 = 512, l2 = 16 and s = 3 that is weight 3 * 16
  // * 1024 = 49152 and bias 48.
  HiddenLayer(kernel, input, network.hidden1Weights.data() + s * l2 * 2 * l1, network.hidden1Bias.data() + s * l2,
              hidden1, 2 * l1, l2, network.hidden1SixteenBitBlocks);
  // The second layer is narrow: the row form would spend most of its time reducing sums.
  const i8* hidden2Weights = network.hidden2Weights.data() + s * l3 * l2;
  const i32* hidden2Bias = network.hidden2Bias.data() + s * l3;
  // Grouping only reorders weights within a stack, so both branches use the same offset and give
  // the same outputs.
  if (!network.hidden2WeightsByInput.empty()) {
    GroupedHiddenLayer(kernel, hidden1, network.hidden2WeightsByInput.data() + s * l3 * l2, hidden2Bias, hidden2, l2,
                       l3);
  } else {
    HiddenLayer(kernel, hidden1, hidden2Weights, hidden2Bias, hidden2, l2, l3, network.hidden2SixteenBitBlocks);
  }
  // Kept in 64 bits so that the product with the scale cannot overflow; an output of 8128 at scale
  // 400 scores 400.
  const i64 output = OutputLayer(kernel, hidden2, network.outputWeights.data() + s * l3, network.outputBias[s], l3);
  // Division toward zero, as the file's definition of the score says.
  const i64 score = output * shape.scale / (127 * 64);
  return static_cast<i32>(std::clamp<i64>(score, -NetworkScoreLimit, NetworkScoreLimit));
}

i32 EvaluateNetwork(const Network& network, const Position& position, AccumulatorStack& stack) {
  // Must precede the lookup: a score slot records only the position's key, not the network that
  // gave the score.
  UseNetwork(network, stack);
  // One slot per remainder of the key, so positions that share a slot replace each other;
  // comparing the whole key tells them apart.
  ScoreSlot& known = stack.scores[position.key % AccumulatorStack::ScoreSlots];
  if (known.valid && known.key == position.key) return known.score;
  const i32 score = PropagateNetwork(network, CurrentAccumulator(network, position, stack), position.side(),
                                     StackOf(network, position), stack.kernel);
  known = {position.key, score, true};
  return score;
}

i32 EvaluateNetworkFresh(const Network& network, const Position& position, Kernel kernel) {
  // Four kilobytes of sums; kept off the stack of a caller that may itself be deep.
  const auto sums = std::make_unique<Accumulator>();
  RefreshAccumulator(network, position, kernel, *sums);
  return PropagateNetwork(network, *sums, position.side(), StackOf(network, position), kernel);
}

}  // namespace zem::nnue
