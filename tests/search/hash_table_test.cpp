/*
 * Stores entries for positions and reads them back through probes, checking which bounds, moves
 * and evaluations the hash table gives out and when it withholds them. Most tests share a fixture
 * whose engine owns both the table and the position; a probe returns a score or NoScore and fills
 * a result with the move, bounds, depth and static evaluation. The position's key picks the bucket
 * and its search ply shifts mate scores, so a test sets the ply before it stores or probes. The
 * remaining tests build their own engine to check sizing, failed allocation and clearing.
 */
#include "search/hash_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "search/preset_builder.h"
#include "search_fixture.h"

namespace zem {
namespace {

using testing::LinesSharingABucket;
using testing::M;
using testing::TwoPlyLine;

class HashTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The argument is the base-two logarithm of the table's bytes, so 16 gives 64 KiB, which is
    // cheap to clear again and again.
    engine = testing::MakeEngine(16);
    // A new table is already seeded with entries, the start position among them; without this
    // clear a probe could answer from a seed instead of from the test's own store.
    table().ClearHashTable();
  }
  HashTable& table() { return engine->shared.hashTable; }
  Position& position() { return engine->thread.position; }
  // Returns the score when a stored bound settles the window at this depth, otherwise NoScore. The
  // move and the bounds arrive in the result member even when no score does.
  i32 Probe(i32 alpha, i32 beta, i32 depth, bool allowMoveless = false) {
    return table().ProbeHash(position(), alpha, beta, depth, allowMoveless, result);
  }
  std::unique_ptr<MainSearch> engine;
  // Overwritten by each call of Probe, so it has to be read before the next one.
  ProbeResult result;
};

// A mate score is counted from the root, so the same entry must read differently at another ply.
// Stored at ply 3, 27990 becomes 27993 from the node; read at ply 5 it is 27993 - 5 = 27988. The
// losing side mirrors this: -27990 is kept as -27993 and comes back as -27988.
TEST_F(HashTableTest, MateScoresAreStoredAsDistanceFromTheNode) {
  position().searchPly = 3;
  table().StoreHash(position(), BoundExact, 27990, 4, M("h2e2"));
  position().searchPly = 5;
  EXPECT_EQ(Probe(27900, 27901, 4), 27988);
  EXPECT_EQ(result.move, M("h2e2"));
  EXPECT_EQ(result.entryDepth, 4);
  table().ClearHashTable();
  position().searchPly = 3;
  table().StoreHash(position(), BoundUpper, -27990, 4, NoMove);
  position().searchPly = 5;
  EXPECT_EQ(Probe(-27000, -26999, 4), -27988);
}

TEST_F(HashTableTest, BareDrawValuesAndRepetitionVerdictsWithoutAMoveAreNotStored) {
  struct Case {
    u32 ply;
    i32 score;
    Move move;
    bool stored;
  };
  // The draw value changes sign with the ply: -20 at even plies, 20 at odd ones. So -20 without a
  // move is dropped at ply 2 but kept at ply 3, where it is an ordinary score. The repetition
  // verdicts of 28990 either way are dropped too, while 27500 is kept. A move makes any of the
  // refused scores worth storing.
  const Case cases[] = {
      {2, -20, NoMove, false},   {3, 20, NoMove, false},     {3, -20, NoMove, true},      {2, -20, M("h2e2"), true},
      {1, 28990, NoMove, false}, {1, -28990, NoMove, false}, {1, 28990, M("h2e2"), true}, {1, 27500, NoMove, true},
  };
  for (const Case& c : cases) {
    table().ClearHashTable();
    position().searchPly = c.ply;
    table().StoreHash(position(), BoundLower, c.score, 3, c.move);
    EXPECT_EQ(table().FindEntry(position()).has_value(), c.stored) << c.score << " at ply " << c.ply;
  }
}

TEST_F(HashTableTest, DrawAndVerdictScoresDisableTheBoundsButDeliverTheMove) {
  // An even ply, where -20 is the draw value; at an odd ply the first store would be an ordinary
  // bound.
  position().searchPly = 2;
  table().StoreHash(position(), BoundLower, -20, 5, M("h2e2"));
  table().StoreHash(position(), BoundUpper, 10, 5, M("h2e2"));
  // By itself the upper bound would settle this window, as 10 is not above alpha 50 and depth 5
  // covers depth 1.
  EXPECT_EQ(Probe(50, 51, 1), NoScore) << "the upper bound is disabled by the draw-valued lower one";
  EXPECT_EQ(result.move, M("h2e2"));
  // The bounds the pruning may lean on: not the draw value.
  EXPECT_EQ(result.lowerBound, NoScore);
  EXPECT_EQ(result.upperBound, 10);
  table().ClearHashTable();
  table().StoreHash(position(), BoundUpper, 28500, 5, M("h2e2"));
  table().StoreHash(position(), BoundLower, -30, 9, M("h2e2"));
  // Here too 28500 is below alpha 29000 and deep enough, so only its being a verdict keeps it from
  // answering.
  EXPECT_EQ(Probe(29000, 29001, 1), NoScore);
  EXPECT_EQ(result.move, M("h2e2"));
  EXPECT_EQ(result.lowerBound, -30) << "whatever its depth";
  EXPECT_EQ(result.upperBound, NoScore) << "not a mate";
}

// The entry passes both ordinary tests, 120 against beta 100 and depth 6 against 6, so the first
// probe fails only for want of a move. The two last probes each break one of those tests while the
// flag is on, to show that the flag does not relax them.
TEST_F(HashTableTest, MovelessLowerBoundsServeOnlyProbesThatAllowThem) {
  table().StoreHash(position(), BoundLower, 120, 6, NoMove);
  EXPECT_EQ(Probe(99, 100, 6, false), NoScore);
  EXPECT_EQ(Probe(99, 100, 6, true), 120);
  // The bound was stored at depth 6, yet the entry depth reads 0, so it cannot be taken for the
  // depth of the bound when the entry has no move.
  EXPECT_EQ(result.entryDepth, 0);
  EXPECT_EQ(Probe(199, 200, 6, true), NoScore) << "below beta";
  EXPECT_EQ(Probe(99, 100, 7, true), NoScore) << "too shallow";
}

// Of two lower bounds the higher is tighter, of two upper bounds the lower. So 50 at depth 5
// leaves 100 at depth 10 alone, while 150 at depth 5 replaces it.
TEST_F(HashTableTest, DeeperBoundStaysUnlessTheShallowerIsTighter) {
  table().StoreHash(position(), BoundLower, 100, 10, M("h2e2"));
  table().StoreHash(position(), BoundLower, 50, 5, M("h2e2"));
  EXPECT_EQ(Probe(99, 100, 10), 100);
  table().StoreHash(position(), BoundLower, 150, 5, M("h2e2"));
  EXPECT_EQ(Probe(99, 100, 5), 150);
  // The tighter bound brought its own depth of 5 along: the table holds one lower bound for a
  // position, and the deeper one is gone.
  EXPECT_EQ(Probe(99, 100, 10), NoScore);
  table().StoreHash(position(), BoundUpper, -100, 10, M("h2e2"));
  table().StoreHash(position(), BoundUpper, -50, 5, M("h2e2"));
  EXPECT_EQ(table().FindEntry(position())->upperScore, -100);
  table().StoreHash(position(), BoundUpper, -150, 5, M("h2e2"));
  EXPECT_EQ(table().FindEntry(position())->upperScore, -150);
}

// Cutting a depth to its low six bits would turn 64 into 0, 65 into 1 and 164 into 36, and the
// probe at depth 63 would then find the entry too shallow. Each of them must be held at 63
// instead.
TEST_F(HashTableTest, DepthsBeyondSixBitsSaturate) {
  for (i32 depth : {63, 64, 65, 128, 164}) {
    table().ClearHashTable();
    table().StoreHash(position(), BoundLower, 300, depth, M("h2e2"));
    EXPECT_EQ(Probe(0, 1, 63), 300) << depth;
    EXPECT_EQ(result.entryDepth, 63);
  }
  EXPECT_EQ(StoredDepth(40), 40u);
}

TEST_F(HashTableTest, AFullBucketGivesUpTheSlotWorthLeastToKeep) {
  // Positions two plies from the start whose keys share the low bits of a 32-entry table.
  ASSERT_TRUE(table().ResizeHashTable(10));
  table().ClearHashTable();
  Position& p = position();
  // A bucket has four slots, so five positions sharing one are the fewest that force a
  // replacement.
  const std::vector<TwoPlyLine> group = LinesSharingABucket(p, table(), 5);
  ASSERT_EQ(group.size(), 5u);
  struct Store {
    i32 bound;
    i32 depth;
    Move move;
  };
  // Keep values 261, 258, 7, 257 in probe order; the fifth position replaces the third.
  const Store stores[5] = {{BoundLower, 5, M("a3a4")},
                           {BoundUpper, 2, NoMove},
                           {BoundLower, 7, NoMove},
                           {BoundUpper, 1, M("a3a4")},
                           {BoundLower, 1, NoMove}};
  // A move adds 256 to the depth in the keep value: 5 gives 261, 2 gives 258 and 1 gives 257,
  // while the moveless entry of depth 7 stays at 7. The deepest entry is therefore the one to go,
  // and the newcomer gets in although its own value is just 1.
  for (i32 i = 0; i < 5; ++i) {
    ASSERT_TRUE(p.makeMove(group[i].first));
    ASSERT_TRUE(p.makeMove(group[i].second));
    table().StoreHash(p, stores[i].bound, 40, stores[i].depth, stores[i].move);
    p.unmakeMove();
    p.unmakeMove();
  }
  for (i32 i = 0; i < 5; ++i) {
    ASSERT_TRUE(p.makeMove(group[i].first));
    ASSERT_TRUE(p.makeMove(group[i].second));
    EXPECT_EQ(table().FindEntry(p).has_value(), i != 2) << i;
    p.unmakeMove();
    p.unmakeMove();
  }
}

TEST_F(HashTableTest, AScoreWhoseMoveChainRepeatsAPositionIsNotTrusted) {
  // Both sides bring a knight out and back: the stored chain returns to the probed position.
  const Move chain[4] = {M("b0c2"), M("h9g7"), M("c2b0"), M("g7h9")};
  Position& p = position();
  // With three moves stored the chain stops one move short of the start; the fourth, g7h9, closes
  // the circle. Running both lengths shows that the repetition, not the length of the chain,
  // withholds the score.
  for (i32 stored = 3; stored <= 4; ++stored) {
    table().ClearHashTable();
    for (i32 i = 0; i < stored; ++i) {
      table().StoreHash(p, BoundExact, 60, 8, chain[i]);
      ASSERT_TRUE(p.makeMove(chain[i]));
    }
    // Back to the first position, since the probe has to walk the chain from its beginning.
    for (i32 i = 0; i < stored; ++i) p.unmakeMove();
    const i32 score = Probe(59, 60, 8);
    EXPECT_EQ(result.move, chain[0]);
    if (stored == 3) {
      EXPECT_EQ(score, 60) << "the chain ends before coming back";
    } else {
      EXPECT_EQ(score, NoScore) << "the chain comes back to the start";
    }
    // Following the chain must leave the position's history as it was, with the starting record
    // alone.
    EXPECT_EQ(p.historyCount, 1u);
  }
}

TEST_F(HashTableTest, PresetMovesAnswerOnlyShallowProbes) {
  for (Move m : {M("c3c4"), M("b7c7"), M("b2e2")}) ASSERT_TRUE(position().makeMove(m));
  position().searchPly = 0;
  // Presets are found by key, so a change in how keys are made would lose them; this line then
  // fails first and shows the cause.
  EXPECT_EQ(position().key, 0xC638FB77C71ABC81ull);
  table().StoreHash(position(), BoundExact, 30, 20, M("h7h3"));
  // The entry just stored, exact 30 at depth 20, would answer this window, but up to depth 12 the
  // preset goes first and gives its move without a score. From depth 13 on the main table answers.
  EXPECT_EQ(Probe(-100, 100, 12), NoScore);
  EXPECT_TRUE(result.presetHit);
  EXPECT_EQ(result.move, M("h9g7"));
  EXPECT_EQ(Probe(29, 30, 13), 30);
  EXPECT_FALSE(result.presetHit);
  EXPECT_EQ(result.move, M("h7h3"));
}

TEST(HashTableSize, MegabytesGiveThePowerOfTwoBelowAndNeverLessThanSixteen) {
  auto engine = testing::MakeEngine(16);
  // Sizes round down to a power of two, so 31 gives 16 and 100 gives 64; zero and negative
  // requests also end at 16.
  const std::pair<i32, std::size_t> cases[] = {{0, 16}, {1, 16}, {31, 16}, {32, 32}, {40, 32}, {100, 64}, {-5, 16}};
  for (const auto& [mb, expected] : cases) {
    ASSERT_TRUE(engine->shared.hashTable.SetHashSizeMegabytes(mb));
    EXPECT_EQ(engine->shared.hashTable.MainBytes(), expected << 20) << mb;
    EXPECT_EQ(engine->shared.hashTable.presetMask, 4095u);
    EXPECT_EQ(engine->shared.hashTable.seeded, 1);
  }
}

// An allocator that cannot give more than 32 MiB at once.
void* LimitedAllocator(std::size_t count, std::size_t size) {
  return count * size > (std::size_t{32} << 20) ? nullptr : std::calloc(count, size);
}
void* FailingAllocator(std::size_t, std::size_t) { return nullptr; }

// A size that cannot be had is refused and the table keeps its size; only an allocator that
// gives nothing at all leaves none, and the engine then plays without one.
TEST(HashTableSize, AnUnobtainableSizeIsRefusedAndTheTableKeepsItsSize) {
  auto engine = testing::MakeEngine(16);
  HashTable& table = engine->shared.hashTable;
  ASSERT_TRUE(table.SetHashSizeMegabytes(32, LimitedAllocator));
  // 1048576 megabytes is one tebibyte, far beyond what the allocator gives. False reports the
  // refusal while the 32 MiB remain usable.
  EXPECT_FALSE(table.SetHashSizeMegabytes(1048576, LimitedAllocator));
  EXPECT_EQ(table.MainBytes(), std::size_t{32} << 20);
  table.StoreHash(engine->thread.position, BoundExact, 5, 3, M("h2e2"));
  EXPECT_TRUE(table.FindEntry(engine->thread.position).has_value());

  EXPECT_FALSE(table.ResizeHashTable(24, FailingAllocator));
  EXPECT_EQ(table.MainBytes(), 0u);
  // With no memory behind the table, a store must do nothing and a probe must find nothing, rather
  // than touch a missing block.
  table.StoreHash(engine->thread.position, BoundExact, 5, 3, M("h2e2"));
  ProbeResult result;
  EXPECT_EQ(table.ProbeHash(engine->thread.position, 0, 1, 1, true, result), NoScore);
  ASSERT_TRUE(table.ResizeHashTable(24));
  EXPECT_EQ(table.MainBytes(), std::size_t{16} << 20);
}

// A table large enough that clearing hands its pages back: after a search has filled it, not
// one byte of an entry is left, and the positions of the earlier game are no longer found.
TEST(HashTableClear, ALargeTableIsEmptyAfterASearchAndAClear) {
  auto engine = testing::MakeEngine(26);
  Position& p = engine->thread.position;
  testing::LoadPosition(*engine, StartFen);
  for (Move m : {M("h2e2"), M("h9g7")}) ASSERT_TRUE(p.makeMove(m));
  testing::SearchToDepth(*engine, 6);
  ASSERT_TRUE(engine->shared.hashTable.FindEntry(p).has_value());
  engine->shared.hashTable.ClearHashTable();
  EXPECT_FALSE(engine->shared.hashTable.FindEntry(p).has_value());
  const auto* bytes = reinterpret_cast<const unsigned char*>(engine->shared.hashTable.entries);
  const std::size_t size = engine->shared.hashTable.MainBytes();
  ASSERT_EQ(size, std::size_t{64} << 20);
  // Counting first and checking once gives a single failure with a total, not one for each of the
  // 64 Mi bytes.
  std::size_t nonZero = 0;
  for (std::size_t i = 0; i < size; ++i) nonZero += bytes[i] != 0;
  EXPECT_EQ(nonZero, 0u);
  ProbeResult result;
  EXPECT_EQ(engine->shared.hashTable.ProbeHash(p, -Infinity, Infinity, 1, true, result), NoScore);
}

TEST(HashTableClear, ZeroesTheMainTableAndKeepsThePresets) {
  auto engine = testing::MakeEngine(16);
  Position& p = engine->thread.position;
  p.loadFen(StartFen);
  EXPECT_TRUE(engine->shared.hashTable.FindEntry(p).has_value()) << "seeded";
  engine->shared.hashTable.ClearHashTable();
  // Clearing does not seed again, so the start position stays absent afterwards.
  EXPECT_FALSE(engine->shared.hashTable.FindEntry(p).has_value());
  for (Move m : {M("c3c4"), M("b7c7"), M("b2e2")}) ASSERT_TRUE(p.makeMove(m));
  ProbeResult result;
  engine->shared.hashTable.ProbeHash(p, 0, 1, 1, false, result);
  EXPECT_TRUE(result.presetHit);
}

// Threads share the table word by word; a slot mixed from two writes must never pass for an
// entry, whichever of its words came from the other write (word 2's high bits: the evaluation).
TEST_F(HashTableTest, ASlotMixedFromTwoWritesReadsAsEmpty) {
  position().searchPly = 0;
  table().BeginEvaluation(EvaluationIdentity{});
  const std::pair<i32, i32> flips[] = {{0, 17}, {1, 17}, {2, 17}, {2, 44}, {2, 60}, {3, 17}};
  for (const auto& [word, bit] : flips) {
    table().ClearHashTable();
    table().StoreHash(position(), BoundExact, 50, 6, M("h2e2"), -321);
    // In an empty table the entry lands in the first slot of its bucket, which the low bits of the
    // key select.
    const u32 base = static_cast<u32>(position().key) & table().mask;
    HashSlot& slot = table().entries[base];
    ASSERT_TRUE(table().FindEntry(position()).has_value());
    const HashSlot whole = slot;
    slot.word[word] ^= u64{1} << bit;
    EXPECT_FALSE(table().FindEntry(position()).has_value()) << word << " " << bit;
    EXPECT_EQ(Probe(0, 1, 1, true), NoScore) << word << " " << bit;
    EXPECT_EQ(result.move, NoMove) << word << " " << bit;
    EXPECT_EQ(result.staticEval, NoScore) << word << " " << bit;
    // A store takes the mixed slot as a free one, and the entry reads whole again.
    table().StoreHash(position(), BoundExact, 50, 6, M("h2e2"), -321);
    EXPECT_EQ(Probe(0, 1, 1, true), 50) << word << " " << bit;
    // Byte equality in the same slot also shows that the store reused the damaged slot and did not
    // move on to a neighbour.
    EXPECT_EQ(std::memcmp(&slot, &whole, sizeof slot), 0) << word << " " << bit;
  }
}

// The evaluation goes through the slot unchanged beside the bounds and the move, is kept by the
// stores that bring none, and is taken only under the tag it was stored with; once every tag has
// been used the table is emptied before the first one comes back.
TEST_F(HashTableTest, AStoredEvaluationComesBackUnderItsTagOnly) {
  position().searchPly = 0;
  table().BeginEvaluation(EvaluationIdentity{});
  // Both signs and zero are tried: a stored 0 must stay distinct from having no evaluation.
  for (const i32 evaluation : {-20000, -1, 0, 1, 20000}) {
    table().ClearHashTable();
    table().StoreStaticEval(position(), evaluation);
    EXPECT_EQ(Probe(0, 1, 1, true), NoScore) << "an entry without bounds";
    EXPECT_EQ(result.move, NoMove);
    EXPECT_EQ(result.staticEval, evaluation);
    table().StoreHash(position(), BoundLower, 70, 5, M("h2e2"));
    EXPECT_EQ(Probe(0, 1, 5), 70);
    EXPECT_EQ(result.staticEval, evaluation) << "kept by a store without one";
    table().StoreHash(position(), BoundUpper, 80, 5, M("h2e2"), evaluation / 2);
    EXPECT_EQ(Probe(99, 100, 5), 80);
    EXPECT_EQ(result.staticEval, evaluation / 2);
  }
  table().ClearHashTable();
  table().StoreHash(position(), BoundExact, 40, 3, NoMove);
  EXPECT_EQ(Probe(0, 1, 1, true), 40);
  EXPECT_EQ(result.staticEval, NoScore) << "stored without one";

  table().BeginEvaluation(EvaluationIdentity{});
  table().StoreStaticEval(position(), 123);
  Probe(0, 1, 1, true);
  EXPECT_EQ(result.staticEval, 123) << "the same identity keeps its tag";
  EvaluationIdentity other;
  // The first identity and these 254 use up 255 tags. Bounds and move do not depend on the tag, so
  // the score of 40 survives each change while the evaluation is withheld.
  for (i32 change = 1; change < 255; ++change) {
    other.blend[0] = change;
    table().BeginEvaluation(other);
    EXPECT_EQ(Probe(0, 1, 1, true), 40) << change;
    ASSERT_EQ(result.staticEval, NoScore) << change;
  }
  // One identity more has to reuse the first tag, under which 123 was stored; were the table not
  // emptied, that old evaluation would pass as current.
  other.blend[0] = 255;
  table().BeginEvaluation(other);
  EXPECT_FALSE(table().FindEntry(position()).has_value()) << "the first tag again, on an empty table";
}

}  // namespace
}  // namespace zem
