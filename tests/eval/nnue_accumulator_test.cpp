// The first layer's sums kept along a line equal the sums computed from the pieces alone, at
// every ply of random games, after null moves, after taking moves back and on other lines; the
// scores kept by position are those of the network in use.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "board/perft.h"
#include "eval/nnue/accumulator.h"
#include "eval/nnue/evaluate_network.h"
#include "tests/eval/eval_test_support.h"
#include "tests/eval/nnue_test_support.h"
#include "tests/eval/tree_walk.h"

namespace zem::testing {
namespace {

using nnue::Accumulator;
using nnue::AccumulatorSlot;
using nnue::AccumulatorStack;

::testing::AssertionResult SameSums(const nnue::Network& network, const Accumulator& a, const Accumulator& b) {
  for (const Side perspective : {Black, Red}) {
    if (std::memcmp(a.values[perspective], b.values[perspective], network.shape.l1 * sizeof(i16)) != 0) {
      return ::testing::AssertionFailure() << "the sums of " << (perspective == Red ? "red" : "black") << " differ";
    }
  }
  return ::testing::AssertionSuccess();
}

class Accumulators : public ::testing::TestWithParam<nnue::NetworkShape> {
 protected:
  void SetUp() override { network = LoadedRandomNetwork(7, GetParam()); }

  ::testing::AssertionResult MatchesRefresh(const Position& position, const Accumulator& kept) {
    nnue::RefreshAccumulator(*network, position, nnue::Kernel::Scalar, *fresh);
    ::testing::AssertionResult same = SameSums(*network, kept, *fresh);
    if (!same) same << " at " << fenOf(position) << " after " << position.historyCount - 1 << " moves";
    return same;
  }

  std::shared_ptr<const nnue::Network> network;
  std::unique_ptr<AccumulatorStack> stack = std::make_unique<AccumulatorStack>();
  std::unique_ptr<Accumulator> fresh = std::make_unique<Accumulator>();
};

TEST_P(Accumulators, EqualRefreshAtEveryPlyOfRandomGames) {
  auto position = NewPosition();
  std::mt19937 random(11);
  for (int game = 0; game < 20; ++game) {
    RandomPlayout(*position, random, 150,
                  [&](Position& p) { ASSERT_TRUE(MatchesRefresh(p, nnue::CurrentAccumulator(*network, p, *stack))); });
  }
}

// Evaluated only now and then, a position's sums come from several moves replayed at once, or
// from a refresh once the last known sums lie too far back.
TEST_P(Accumulators, EqualRefreshWhenEvaluatedEveryFewPlies) {
  auto position = NewPosition();
  for (const int every : {2, 5, AccumulatorStack::MaxReplay, AccumulatorStack::MaxReplay + 1, 40}) {
    std::mt19937 random(every);
    int ply = 0;
    RandomPlayout(*position, random, 200, [&](Position& p) {
      if (++ply % every == 0) {
        ASSERT_TRUE(MatchesRefresh(p, nnue::CurrentAccumulator(*network, p, *stack)));
      }
    });
  }
}

// Every node of a small tree, siblings after siblings, as a search visits them.
TEST_P(Accumulators, EqualRefreshAtEveryNodeOfATree) {
  auto position = NewPosition();
  position->loadFen("r1bakabr1/9/1cn3nc1/p1p1p1p1p/9/2P6/P3P1P1P/1CN1C1N2/9/R1BAKABR1 w - - 0 1");
  VisitTree(*position, 3,
            [&](Position& p) { ASSERT_TRUE(MatchesRefresh(p, nnue::CurrentAccumulator(*network, p, *stack))); });
}

// A refresh also gives the positions before it their sums, by taking the moves back: the
// position before is then served from its slot, and equals its own refresh. With king-bucketed
// features a perspective's sums are taken back only as far as its king's last move.
TEST_P(Accumulators, ARefreshFillsThePositionsBeforeIt) {
  for (const u32 seed : {15u, 16u, 17u, 18u}) {
    auto position = NewPosition();
    std::mt19937 random(seed);
    std::vector<Move> line;
    for (int ply = 0; ply < 30; ++ply) {
      const std::vector<Move> legal = [&] {
        Move moves[MaxMoveEntries];
        return std::vector<Move>(moves, moves + generateLegalMoves(*position, moves));
      }();
      if (legal.empty()) break;
      line.push_back(legal[random() % legal.size()]);
      ASSERT_TRUE(position->makeMove(line.back()));
      if (ply == 25 && !position->inCheck() && position->makeNullMove()) line.push_back(NoMove);
    }
    ASSERT_TRUE(MatchesRefresh(*position, nnue::CurrentAccumulator(*network, *position, *stack)));
    bool kingMoved[2] = {false, false};
    for (int back = 1; back < AccumulatorStack::MaxReplay && !line.empty(); ++back) {
      const HistoryEntry& last = position->history[position->historyCount - 1];
      for (const Side side : {Black, Red}) kingMoved[side] |= last.move != NoMove && last.moved == kingPiece(side);
      if (line.back() == NoMove) {
        position->unmakeNullMove();
      } else {
        position->unmakeMove();
      }
      line.pop_back();
      const AccumulatorSlot& slot = stack->slots[(position->historyCount - 1) % AccumulatorStack::Slots];
      nnue::RefreshAccumulator(*network, *position, nnue::Kernel::Scalar, *fresh);
      for (const Side side : {Black, Red}) {
        if (kingMoved[side] && nnue::KingBucketed(network->shape)) {
          EXPECT_FALSE(slot.holds(side, position->key)) << back << " moves back, past a king move";
          continue;
        }
        ASSERT_TRUE(slot.holds(side, position->key)) << back << " moves back";
        ASSERT_EQ(std::memcmp(slot.sums.values[side], fresh->values[side], network->shape.l1 * sizeof(i16)), 0)
            << back << " moves back";
      }
    }
  }
}

// A refresh from the cache equals one from the pieces alone whatever the cache held before:
// positions of several games, taken in turn, each perspective's entry then being of another
// position with its king on the same square.
TEST_P(Accumulators, RefreshFromTheCacheEqualsAFullRefresh) {
  auto position = NewPosition();
  auto cache = std::make_unique<nnue::RefreshCache>();
  std::mt19937 random(21);
  int refreshed = 0;
  for (int game = 0; game < 6; ++game) {
    RandomPlayout(*position, random, 120, [&](Position& p) {
      if (random() % 3 != 0) return;
      nnue::RefreshAccumulator(*network, p, nnue::Kernel::Scalar, *fresh);
      for (const Side side : {Black, Red}) {
        alignas(64) i16 sums[nnue::MaxL1];
        nnue::RefreshFromCache(*network, p, side, stack->kernel, *cache, sums);
        ASSERT_EQ(std::memcmp(sums, fresh->values[side], network->shape.l1 * sizeof(i16)), 0) << fenOf(p);
        ++refreshed;
      }
    });
  }
  EXPECT_GT(refreshed, 200);
}

// Kings walking their palaces with little else on the board: every king move changes its
// side's bucket. At every ply the kept sums equal a full refresh; a king's move refreshes its
// own side's sums only (the other side's cache entries stay as they were), and leaves that
// side's entry for the king's new square holding the position.
TEST_P(Accumulators, KingMovesRefreshTheirOwnSideOnly) {
  if (!nnue::KingBucketed(GetParam())) GTEST_SKIP() << "the plain features have no king buckets";
  auto position = NewPosition();
  auto before = std::make_unique<nnue::RefreshCache>();
  int kingMoves = 0;
  for (const char* fen : {"4k4/9/9/9/2p3p2/2P3P2/9/9/9/4K4 w - - 0 1", "3k5/9/4c4/9/9/9/9/4R4/9/5K3 b - - 0 1"}) {
    position->loadFen(fen);
    nnue::CurrentAccumulator(*network, *position, *stack);
    std::mt19937 random(kingMoves + 1);
    RandomPlayout(*position, random, 80, [&](Position& p) {
      const HistoryEntry& last = p.history[p.historyCount - 1];
      *before = stack->refreshes;
      ASSERT_TRUE(MatchesRefresh(p, nnue::CurrentAccumulator(*network, p, *stack)));
      for (const Side side : {Black, Red}) {
        if (last.moved != kingPiece(side)) continue;
        ++kingMoves;
        const Side other = opponentOf(side);
        for (int place = 0; place < nnue::PalaceSquares; ++place) {
          const nnue::RefreshEntry& was = before->entries[other][place];
          const nnue::RefreshEntry& is = stack->refreshes.entries[other][place];
          ASSERT_EQ(was.valid, is.valid);
          ASSERT_EQ(std::memcmp(was.pieceSquare, is.pieceSquare, sizeof is.pieceSquare), 0) << fenOf(p);
        }
        const int place = nnue::kingViewOf[side][p.pieceSquare[kingPiece(side)]].palaceSquare;
        const nnue::RefreshEntry& entry = stack->refreshes.entries[side][place];
        ASSERT_TRUE(entry.valid);
        ASSERT_EQ(std::memcmp(entry.pieceSquare, p.pieceSquare + 16, sizeof entry.pieceSquare), 0) << fenOf(p);
      }
    });
  }
  EXPECT_GT(kingMoves, 20);
}

TEST_P(Accumulators, NullMovesKeepTheSums) {
  auto position = NewPosition();
  std::mt19937 random(3);
  RandomPlayout(*position, random, 60, [&](Position& p) {
    if (p.inCheck() || !p.makeNullMove()) return;
    ASSERT_TRUE(MatchesRefresh(p, nnue::CurrentAccumulator(*network, p, *stack)));
    Move moves[MaxMoveEntries];
    const int count = generateLegalMoves(p, moves);
    if (count > 0 && p.makeMove(moves[0])) {
      ASSERT_TRUE(MatchesRefresh(p, nnue::CurrentAccumulator(*network, p, *stack)));
      p.unmakeMove();
    }
    p.unmakeNullMove();
  });
}

// Taking a move back leaves the sums of the position before it exactly as they were, whatever
// was evaluated below it.
TEST_P(Accumulators, MakeThenUnmakeRestoresThem) {
  auto position = NewPosition();
  std::mt19937 random(5);
  RandomPlayout(*position, random, 100, [&](Position& p) {
    const auto before = std::make_unique<Accumulator>(nnue::CurrentAccumulator(*network, p, *stack));
    Move moves[MaxMoveEntries];
    const int count = generateLegalMoves(p, moves);
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(p.makeMove(moves[i]));
      nnue::CurrentAccumulator(*network, p, *stack);
      p.unmakeMove();
      ASSERT_TRUE(SameSums(*network, nnue::CurrentAccumulator(*network, p, *stack), *before)) << fenOf(p);
    }
  });
}

// The slots are keyed by position: a new game or a new network never reuses old sums.
TEST_P(Accumulators, ANewGameOrNetworkStartsAfresh) {
  auto position = NewPosition();
  std::mt19937 random(9);
  RandomPlayout(*position, random, 30, [&](Position& p) { nnue::CurrentAccumulator(*network, p, *stack); });
  position->loadFen("4k4/9/9/9/9/9/9/9/4C4/3K5 w - - 0 1");
  EXPECT_TRUE(MatchesRefresh(*position, nnue::CurrentAccumulator(*network, *position, *stack)));
  const auto other = LoadedRandomNetwork(8, GetParam());
  const Accumulator& sums = nnue::CurrentAccumulator(*other, *position, *stack);
  nnue::RefreshAccumulator(*other, *position, nnue::Kernel::Scalar, *fresh);
  EXPECT_TRUE(SameSums(*other, sums, *fresh));
}

// Scores kept by position: each position's children are scored, then the position again (which
// the stack then knows), and the network changes every few positions; every score is the one a
// fresh evaluation by the network in use gives.
TEST_P(Accumulators, KeptScoresAreThoseOfTheNetworkInUse) {
  const auto other = LoadedRandomNetwork(8, GetParam());
  auto position = NewPosition();
  std::mt19937 random(13);
  int visited = 0;
  RandomPlayout(*position, random, 60, [&](Position& p) {
    const nnue::Network& inUse = ++visited % 3 == 0 ? *other : *network;
    Move moves[MaxMoveEntries];
    const int count = generateLegalMoves(p, moves);
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(p.makeMove(moves[i]));
      ASSERT_EQ(nnue::EvaluateNetwork(inUse, p, *stack), nnue::EvaluateNetworkFresh(inUse, p, nnue::Kernel::Scalar))
          << fenOf(p);
      p.unmakeMove();
      ASSERT_EQ(nnue::EvaluateNetwork(inUse, p, *stack), nnue::EvaluateNetworkFresh(inUse, p, nnue::Kernel::Scalar))
          << fenOf(p);
    }
  });
  EXPECT_GT(visited, 50);
}

INSTANTIATE_TEST_SUITE_P(Shapes, Accumulators, ::testing::ValuesIn(AllShapes),
                         [](const auto& shapeInfo) { return ShapeName(shapeInfo.index); });

}  // namespace
}  // namespace zem::testing
