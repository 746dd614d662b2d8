#include "eval/nnue/accumulator.h"

#include "eval/nnue/features.h"

namespace zem::nnue {

namespace {

// The key of the position at history index i of the line ending at the current position.
u64 KeyAt(const Position& position, u32 index) {
  return index + 1 == position.historyCount ? position.key : position.history[index + 1].savedKey;
}

AccumulatorSlot& SlotOf(AccumulatorStack& stack, u32 index) { return stack.slots[index % AccumulatorStack::Slots]; }

// The sums after the move of history entry e from the sums before it, or (undo) the other way
// round: the sums wrap, so taking the rows back off restores the sums before exactly. A null
// move changes no feature.
void ReplayMove(const Network& network, const HistoryEntry& e, Kernel kernel, bool undo, const Accumulator& from,
                Accumulator& to) {
  const int n = static_cast<int>(network.shape.l1);
  const int source = fromSquare(e.move);
  const int target = toSquare(e.move);
  for (const Side perspective : {Black, Red}) {
    if (e.move == NoMove) {
      UpdateRows(kernel, to.values[perspective], from.values[perspective], nullptr, 0, nullptr, 0, n);
      continue;
    }
    const i16* arrived[1] = {network.featureRow(FeatureIndex(perspective, e.moved, target))};
    const i16* left[2] = {network.featureRow(FeatureIndex(perspective, e.moved, source)), nullptr};
    int leftCount = 1;
    if (e.captured != 0) left[leftCount++] = network.featureRow(FeatureIndex(perspective, e.captured, target));
    if (undo) {
      UpdateRows(kernel, to.values[perspective], from.values[perspective], left, leftCount, arrived, 1, n);
    } else {
      UpdateRows(kernel, to.values[perspective], from.values[perspective], arrived, 1, left, leftCount, n);
    }
  }
}

}  // namespace

void RefreshAccumulator(const Network& network, const Position& position, Kernel kernel, Accumulator& sums) {
  const int n = static_cast<int>(network.shape.l1);
  for (const Side perspective : {Black, Red}) {
    const i16* rows[32];
    int count = 0;
    for (int piece = 16; piece < 48; ++piece) {
      const int square = position.pieceSquare[piece];
      if (square != 0) rows[count++] = network.featureRow(FeatureIndex(perspective, piece, square));
    }
    UpdateRows(kernel, sums.values[perspective], network.inputBias.data(), rows, count, nullptr, 0, n);
  }
}

void ClearAccumulators(AccumulatorStack& stack) {
  for (AccumulatorSlot& slot : stack.slots) slot.valid = false;
  for (ScoreSlot& slot : stack.scores) slot.valid = false;
  stack.network = nullptr;
  stack.networkChecksum = 0;
}

void UseNetwork(const Network& network, AccumulatorStack& stack) {
  if (stack.network != &network || stack.networkChecksum != network.checksum) {
    ClearAccumulators(stack);
    stack.network = &network;
    stack.networkChecksum = network.checksum;
  }
}

const Accumulator& CurrentAccumulator(const Network& network, const Position& position, AccumulatorStack& stack) {
  UseNetwork(network, stack);
  const u32 current = position.historyCount - 1;
  AccumulatorSlot& target = SlotOf(stack, current);
  if (target.valid && target.key == position.key) return target.sums;

  // The nearest earlier position of this line with known sums.
  u32 base = current;
  bool found = false;
  for (u32 back = 1; back <= AccumulatorStack::MaxReplay && back <= current; ++back) {
    const AccumulatorSlot& slot = SlotOf(stack, current - back);
    if (slot.valid && slot.key == KeyAt(position, current - back)) {
      base = current - back;
      found = true;
      break;
    }
  }
  if (!found) {
    RefreshAccumulator(network, position, stack.kernel, target.sums);
    // The positions before it on the line get their sums too, by taking the moves back: the
    // search evaluates few of its inner nodes, and without them every sibling of this position
    // would need a refresh of its own.
    for (u32 index = current; index > 0 && current - index < AccumulatorStack::MaxReplay; --index) {
      AccumulatorSlot& before = SlotOf(stack, index - 1);
      ReplayMove(network, position.history[index], stack.kernel, true, SlotOf(stack, index).sums, before.sums);
      before.key = KeyAt(position, index - 1);
      before.valid = true;
    }
  } else {
    for (u32 index = base + 1; index <= current; ++index) {
      AccumulatorSlot& after = SlotOf(stack, index);
      ReplayMove(network, position.history[index], stack.kernel, false, SlotOf(stack, index - 1).sums, after.sums);
      after.key = KeyAt(position, index);
      after.valid = true;
    }
  }
  target.key = position.key;
  target.valid = true;
  return target.sums;
}

}  // namespace zem::nnue
