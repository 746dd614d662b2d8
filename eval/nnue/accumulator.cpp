#include "eval/nnue/accumulator.h"

#include <cstring>

#include "eval/nnue/features.h"

namespace zem::nnue {

namespace {

// The key of the position at history index i of the line ending at the current position.
u64 KeyAt(const Position& position, u32 index) {
  return index + 1 == position.historyCount ? position.key : position.history[index + 1].savedKey;
}

AccumulatorSlot& SlotOf(AccumulatorStack& stack, u32 index) { return stack.slots[index % AccumulatorStack::Slots]; }

// How `perspective` sees the position's pieces: with king-bucketed features, by where its king
// stands; otherwise always alike.
KingView ViewOf(const Network& network, const Position& position, Side perspective) {
  return KingBucketed(network.shape) ? kingViewOf[perspective][position.pieceSquare[kingPiece(perspective)]]
                                     : KingView{};
}

const i16* RowOf(const Network& network, Side perspective, int piece, int square, KingView view) {
  return network.featureRow(KingBucketed(network.shape) ? KingFeatureIndex(perspective, piece, square, view)
                                                        : FeatureIndex(perspective, piece, square));
}

// Whether the move of history entry e changes how `perspective` sees every piece: a move of
// its own king, with king-bucketed features.
bool ChangesView(const Network& network, Side perspective, const HistoryEntry& e) {
  return KingBucketed(network.shape) && e.move != NoMove && e.moved == kingPiece(perspective);
}

// One perspective's sums after the move of history entry e from the sums before it, or (undo)
// the other way round, for a move that keeps the perspective's view: the sums wrap, so taking
// the rows back off restores the sums before exactly. A null move changes no feature.
void ReplayMove(const Network& network, const HistoryEntry& e, Side perspective, KingView view, Kernel kernel,
                bool undo, const i16* from, i16* to) {
  const int n = static_cast<int>(network.shape.l1);
  if (e.move == NoMove) {
    UpdateRows(kernel, to, from, nullptr, 0, nullptr, 0, n);
    return;
  }
  const int source = fromSquare(e.move);
  const int target = toSquare(e.move);
  const i16* arrived[1] = {RowOf(network, perspective, e.moved, target, view)};
  const i16* left[2] = {RowOf(network, perspective, e.moved, source, view), nullptr};
  int leftCount = 1;
  if (e.captured != 0) left[leftCount++] = RowOf(network, perspective, e.captured, target, view);
  if (undo) {
    UpdateRows(kernel, to, from, left, leftCount, arrived, 1, n);
  } else {
    UpdateRows(kernel, to, from, arrived, 1, left, leftCount, n);
  }
}

void MarkKnown(AccumulatorSlot& slot, Side perspective, u64 key) {
  slot.key[perspective] = key;
  slot.valid[perspective] = true;
}

// The sums of one perspective of the current position, from the nearest earlier position of
// the line with that perspective's sums known and the same view, or refreshed.
void UpdatePerspective(const Network& network, const Position& position, Side perspective, AccumulatorStack& stack) {
  const u32 current = position.historyCount - 1;
  const KingView view = ViewOf(network, position, perspective);
  u32 base = current;
  bool found = false;
  for (u32 back = 1; back <= AccumulatorStack::MaxReplay && back <= current; ++back) {
    if (ChangesView(network, perspective, position.history[current - back + 1])) break;
    if (SlotOf(stack, current - back).holds(perspective, KeyAt(position, current - back))) {
      base = current - back;
      found = true;
      break;
    }
  }
  if (found) {
    for (u32 index = base + 1; index <= current; ++index) {
      AccumulatorSlot& after = SlotOf(stack, index);
      ReplayMove(network, position.history[index], perspective, view, stack.kernel, false,
                 SlotOf(stack, index - 1).sums.values[perspective], after.sums.values[perspective]);
      MarkKnown(after, perspective, KeyAt(position, index));
    }
    return;
  }
  AccumulatorSlot& target = SlotOf(stack, current);
  RefreshFromCache(network, position, perspective, stack.kernel, stack.refreshes, target.sums.values[perspective]);
  MarkKnown(target, perspective, position.key);
  // The positions before it on the line get their sums too, by taking the moves back up to the
  // last move of this perspective's king: the search evaluates few of its inner nodes, and
  // without them every sibling of this position would need a refresh of its own.
  for (u32 index = current; index > 0 && current - index < AccumulatorStack::MaxReplay; --index) {
    if (ChangesView(network, perspective, position.history[index])) break;
    AccumulatorSlot& before = SlotOf(stack, index - 1);
    ReplayMove(network, position.history[index], perspective, view, stack.kernel, true,
               SlotOf(stack, index).sums.values[perspective], before.sums.values[perspective]);
    MarkKnown(before, perspective, KeyAt(position, index - 1));
  }
}

void ForgetRefreshes(RefreshCache& cache) {
  for (auto& byPlace : cache.entries) {
    for (RefreshEntry& entry : byPlace) entry.valid = false;
  }
}

}  // namespace

void RefreshAccumulator(const Network& network, const Position& position, Kernel kernel, Accumulator& sums) {
  const int n = static_cast<int>(network.shape.l1);
  for (const Side perspective : {Black, Red}) {
    const KingView view = ViewOf(network, position, perspective);
    const i16* rows[32];
    int count = 0;
    for (int piece = 16; piece < 48; ++piece) {
      const int square = position.pieceSquare[piece];
      if (square != 0) rows[count++] = RowOf(network, perspective, piece, square, view);
    }
    UpdateRows(kernel, sums.values[perspective], network.inputBias.data(), rows, count, nullptr, 0, n);
  }
}

void RefreshFromCache(const Network& network, const Position& position, Side perspective, Kernel kernel,
                      RefreshCache& cache, i16* sums) {
  const int n = static_cast<int>(network.shape.l1);
  const KingView view = ViewOf(network, position, perspective);
  RefreshEntry& entry = cache.entries[perspective][view.palaceSquare];
  if (!entry.valid) {
    std::memcpy(entry.values, network.inputBias.data(), n * sizeof(i16));
    std::memset(entry.pieceSquare, 0, sizeof entry.pieceSquare);
    entry.valid = true;
  }
  // Every piece that stands elsewhere than in the entry: at most two rows each.
  const i16* added[32];
  const i16* removed[32];
  int addedCount = 0;
  int removedCount = 0;
  for (int piece = 16; piece < 48; ++piece) {
    const int was = entry.pieceSquare[piece - 16];
    const int is = position.pieceSquare[piece];
    if (was == is) continue;
    if (was != 0) removed[removedCount++] = RowOf(network, perspective, piece, was, view);
    if (is != 0) added[addedCount++] = RowOf(network, perspective, piece, is, view);
    entry.pieceSquare[piece - 16] = static_cast<u8>(is);
  }
  UpdateRows(kernel, entry.values, entry.values, added, addedCount, removed, removedCount, n);
  std::memcpy(sums, entry.values, n * sizeof(i16));
}

void ClearAccumulators(AccumulatorStack& stack) {
  for (AccumulatorSlot& slot : stack.slots) slot.valid[Black] = slot.valid[Red] = false;
  for (ScoreSlot& slot : stack.scores) slot.valid = false;
  ForgetRefreshes(stack.refreshes);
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
  for (const Side perspective : {Black, Red}) {
    if (!target.holds(perspective, position.key)) UpdatePerspective(network, position, perspective, stack);
  }
  return target.sums;
}

}  // namespace zem::nnue
