#pragma once

// The transposition table: four-slot buckets of entries that keep a lower and an upper bound,
// each with its own depth, plus a small fixed table of recommended opening moves. A stored score
// is only trusted after the chain of stored best moves starting at the entry has been walked
// and found free of repeated positions.

#include <cstddef>
#include <cstdlib>
#include <optional>

#include "board/position.h"
#include "board/types.h"
#include "search/scores.h"
#include "support/int_types.h"
#include "support/zeroed_memory.h"

namespace zem {

enum BoundFlag : i32 {
  BoundLower = 1,
  BoundUpper = 2,
  BoundExact = 3,
};

// One entry of the main table as a search reads and writes it. The depth word holds the
// generation of the search that last wrote or read it in bits 0..3 (0 without aging), the upper
// bound's depth in bits 4..9 and the lower bound's depth in bits 10..15; a depth of 0 means the
// bound is absent. The lock keeps 104 of the position's 128 bits (the low byte of its last word);
// the rest of that word holds the position's static evaluation and the tag of the evaluation it
// was computed under (NoEvalTag: none stored).
struct HashEntry {
  u32 lock0;
  u32 lock1;
  u16 move;
  u16 depthWord;
  i16 upperScore;
  i16 lowerScore;
  u32 lock2;
  u8 lock3;
  u8 evalTag;
  i16 staticEval;
  u64 unused;  // keeps an entry at 32 bytes, the unit the size rule counts in
};
static_assert(sizeof(HashEntry) == 32);

// The stored form of an entry: four 64-bit words, which the threads of a search read and write
// one word at a time (relaxed atomics, so that sharing the table is no data race). The fourth
// word holds the exclusive or of the other three in place of the unused one, so that a slot
// mixed from two writes fails the check and reads as empty (a zeroed slot passes).
struct HashSlot {
  u64 word[4];
};
static_assert(sizeof(HashSlot) == sizeof(HashEntry));

// One slot of the opening-move table: a lock and a move; all zero when empty.
struct PresetEntry {
  u32 lock[4];
  u16 move;
};

// A position's lock as the tables keep it: the low and high word of lock[0], then of lock[1].
struct LockWords {
  u32 w[4];
};

inline LockWords LockOf(const Position& position) {
  return {{static_cast<u32>(position.lock[0]), static_cast<u32>(position.lock[0] >> 32),
           static_cast<u32>(position.lock[1]), static_cast<u32>(position.lock[1] >> 32)}};
}

// One built-in record of the opening-move table, as the generator writes them.
struct PresetRecord {
  u64 key;      // the low 32 bits select the slot
  u32 lock[4];  // LockOf the position
  u16 move;
  u16 zero[3];
};
static_assert(sizeof(PresetRecord) == 32);

constexpr u8 NoEvalTag = 0;

// What a probe found besides the score.
struct ProbeResult {
  Move move = NoMove;
  i32 entryDepth = 0;  // depth of the bound that gave the score
  bool presetHit = false;
  // The static evaluation stored under the table's present evaluation tag, or NoScore.
  i32 staticEval = NoScore;
  // The stored bounds' scores at the position's ply whatever their depth, or NoScore where
  // absent or a mate, a draw value or a repetition verdict.
  i32 lowerBound = NoScore;
  i32 upperBound = NoScore;
};

// What a static evaluation depends on besides the position: the evaluation in force, the network
// (by its checksum) and, for the classical evaluations, the blend of their boards made at the
// root of each search.
struct EvaluationIdentity {
  i32 knowledge = 0;
  u32 network = 0;
  i32 blend[4] = {};
  bool operator==(const EvaluationIdentity&) const = default;
};

// A depth as the 6-bit fields hold it: deeper searches keep the deepest value that fits.
constexpr u32 StoredDepth(i32 depth) { return depth < 0 ? 0u : depth > 63 ? 63u : static_cast<u32>(depth); }

// Allocates count * size zeroed bytes or returns null; the table frees with MxFreeTable (which
// takes std::calloc blocks too).
// MxAllocateTable by default; tests put allocators in its place that fail.
using ZeroedAllocator = void* (*)(std::size_t count, std::size_t size);

class HashTable {
 public:
  static constexpr i32 MinLog2Bytes = 10;
  // 2^32 entries, as far as the 32-bit slot index reaches; the machine's memory bounds it first.
  static constexpr i32 MaxLog2Bytes = 37;
  static constexpr i32 DefaultLog2Bytes = 24;
  static constexpr u32 PresetSlots = 4096;
  // What must still be obtainable beside the main table: a command line of a megabyte with its
  // copies and its words.
  static constexpr std::size_t RoomBesideTableBytes = std::size_t{32} << 20;

  HashTable() = default;
  ~HashTable() { Release(); }
  HashTable(const HashTable&) = delete;
  HashTable& operator=(const HashTable&) = delete;

  // Of the memory the process may have, what the main table may take: three quarters of it.
  static constexpr std::size_t UsableTableMemory(std::size_t memory) { return memory - memory / 4; }
  // The largest main table the process has memory for: the largest power of two of bytes not
  // above UsableTableMemory, within DefaultLog2Bytes..MaxLog2Bytes (2^31 when it does not say).
  static i32 LargestLog2Bytes();
  static std::size_t LargestMegabytes() { return std::size_t{1} << (LargestLog2Bytes() - 20); }
  // The size "setoption hashsize" asks for: the largest power of two of MiB not above mb, at
  // least 16 MiB, at most the largest.
  static i32 Log2BytesForMegabytes(i32 mb);

  // Makes the main table 2^log2Bytes bytes (clamped to MinLog2Bytes..LargestLog2Bytes()), empty
  // and written over in full on the hardware's threads, so that its memory is taken now and not
  // in the first search, with RoomBesideTableBytes still to be had beside it; then fills the
  // presets (once) and seeds the opening entries. A table of the size asked already is kept and
  // cleared. A size that cannot be had is refused: the table keeps the size it had (emptied,
  // when its memory had to be freed to try the new size), and with no table before it takes the
  // largest smaller size that can be had. False when the size was refused.
  bool ResizeHashTable(i32 log2Bytes, ZeroedAllocator allocate = MxAllocateTable);
  // "setoption hashsize": ResizeHashTable with Log2BytesForMegabytes(mb).
  bool SetHashSizeMegabytes(i32 mb, ZeroedAllocator allocate = MxAllocateTable);
  // Writes zeros over the whole main table, a large one on threads threads (0: the hardware's);
  // the preset table stays.
  void ClearHashTable(unsigned threads = 0);
  // Called as each search begins. With aging the generation moves on, so that the entries of
  // earlier searches are replaced before any of this one and hashfull counts only this one's;
  // without, entries carry generation 0 and replacement looks at their worth alone.
  void BeginSearch(bool withAging);
  // Writes a few shallow randomly chosen opening entries (and their mirrors) and sets seeded.
  void SeedOpeningEntries();

  // Called as each search that stores static evaluations begins: evaluations stored under
  // another identity are not taken from then on. Their tags are few, so that once they have all
  // been used the table is cleared before the first is used again.
  void BeginEvaluation(const EvaluationIdentity& identity);

  // score is relative to the side to move at the position's current ply; move may be 0.
  // staticEval, the position's evaluation under the present tag, is kept with it (NoScore: the
  // entry keeps the one it has).
  void StoreHash(const Position& position, i32 bound, i32 score, i32 depth, Move move, i32 staticEval = NoScore);
  // Keeps the position's static evaluation under the present tag: in its entry, or in a new
  // entry without bounds.
  void StoreStaticEval(const Position& position, i32 staticEval);
  // A score within the bounds the caller can use, or NoScore; result gets the entry's move.
  i32 ProbeHash(Position& position, i32 alpha, i32 beta, i32 depth, bool allowMovelessLower, ProbeResult& result);

  u32 mask = 1023;
  u32 presetMask = 1023;
  HashSlot* entries = nullptr;
  PresetEntry* presetEntries = nullptr;
  bool seeded = false;
  bool aging = false;
  u8 generation = 0;                // 1..GenerationCount - 1 once a search with aging has begun
  u8 evalTag = NoEvalTag;           // the tag static evaluations are stored and taken under
  EvaluationIdentity evalIdentity;  // what evalTag stands for
  static constexpr u8 GenerationCount = 16;

  // The position's stored lower bound with its depth and move, for the singular extension; none
  // without one or for a mate or repetition score.
  struct StoredLower {
    i32 score;
    i32 depth;
    Move move;
  };
  std::optional<StoredLower> FindLowerBound(const Position& position) const;

  std::size_t MainBytes() const { return entries ? (static_cast<std::size_t>(mask) + 1) * sizeof(HashSlot) : 0; }
  // A copy of the position's entry from its four slots, or none.
  std::optional<HashEntry> FindEntry(const Position& position) const;
  // Whether it holds an entry this search wrote or read (any entry without aging).
  bool SlotOfThisSearch(u32 index) const;
  // Permille of the main table's first FullSample slots that hold an entry of this search.
  static constexpr u32 FullSample = 1000;
  i32 FullPermille() const;

 private:
  void Release();
  void ReleaseMain();
  // Makes a main table of 2^log2Bytes bytes in place of the present one, which is freed only
  // when the new one could be had; false when it could not.
  bool TakeMain(i32 log2Bytes, ZeroedAllocator allocate);
  void FillPresets();
  // The slot of the bucket at base that a new entry takes: the one least worth keeping.
  u32 VictimSlot(u32 base) const;
  bool VerifyMoveChain(Position& position, Move move) const;
  // The slot holding the position's entry, copied into entry, or null.
  HashSlot* FindSlot(const Position& position, HashEntry& entry) const;
  u16 Stamp() const { return aging ? generation : 0; }
};

// The preset records compiled into the engine.
const PresetRecord* BuiltInPresetRecords();
i32 BuiltInPresetRecordCount();

}  // namespace zem
