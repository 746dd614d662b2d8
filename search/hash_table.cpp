#include "search/hash_table.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

#include "search/preset_moves.h"
#include "search/thread_pool.h"
#include "support/memory_size.h"

namespace zem {

namespace {

constexpr u32 BucketSlots = 4;
constexpr i32 PresetDepthLimit = 12;

// The words of a slot in the stored form: word 0 holds lock0 and lock1, word 2 lock2 and lock3 in
// its low 40 bits, the first of each in the low part, and the static evaluation and its tag above.
static_assert(std::endian::native == std::endian::little);
constexpr u64 LockWordPair(u32 low, u32 high) { return u64{low} | (u64{high} << 32); }
constexpr u32 Lock3Mask = 0xFF;
constexpr u64 LockBitsOfWord2 = (u64{1} << 40) - 1;
constexpr u8 LastEvalTag = 255;

u64 LoadWord(const HashSlot& slot, i32 i) {
  // Loading modifies nothing; atomic_ref only takes a non-const object.
  return std::atomic_ref<u64>(const_cast<u64&>(slot.word[i])).load(std::memory_order_relaxed);
}

void StoreWord(HashSlot& slot, i32 i, u64 value) {
  std::atomic_ref<u64>(slot.word[i]).store(value, std::memory_order_relaxed);
}

// An entry from its stored words; one whose check word does not fit the others was written by
// two threads at once and reads as empty.
HashEntry Decode(HashSlot copy) {
  if ((copy.word[0] ^ copy.word[1] ^ copy.word[2]) != copy.word[3]) return HashEntry{};
  copy.word[3] = 0;
  return std::bit_cast<HashEntry>(copy);
}

HashEntry LoadSlot(const HashSlot& slot) {
  HashSlot copy;
  for (i32 i = 0; i < 4; ++i) copy.word[i] = LoadWord(slot, i);
  return Decode(copy);
}

void StoreSlot(HashSlot& slot, const HashEntry& entry) {
  HashSlot copy = std::bit_cast<HashSlot>(entry);
  copy.word[3] = copy.word[0] ^ copy.word[1] ^ copy.word[2];
  for (i32 i = 0; i < 4; ++i) StoreWord(slot, i, copy.word[i]);
}

// The whole slot when its lock is the position's and it passes the check; the lock words are
// loaded first, so that the other slots of the group cost two loads each.
bool LoadMatching(const HashSlot& slot, const LockWords& lock, HashEntry& entry) {
  HashSlot copy;
  copy.word[0] = LoadWord(slot, 0);
  copy.word[2] = LoadWord(slot, 2);
  if (copy.word[0] != LockWordPair(lock.w[0], lock.w[1]) ||
      (copy.word[2] & LockBitsOfWord2) != LockWordPair(lock.w[2], lock.w[3] & Lock3Mask)) {
    return false;
  }
  copy.word[1] = LoadWord(slot, 1);
  copy.word[3] = LoadWord(slot, 3);
  entry = Decode(copy);
  return entry.lock0 == lock.w[0] && entry.lock1 == lock.w[1] && entry.lock2 == lock.w[2] &&
         entry.lock3 == (lock.w[3] & Lock3Mask);
}

// An entry of the position without bounds, move or evaluation.
HashEntry FreshEntry(const LockWords& lock, u16 stamp) {
  HashEntry e{};
  e.lock0 = lock.w[0];
  e.lock1 = lock.w[1];
  e.lock2 = lock.w[2];
  e.lock3 = static_cast<u8>(lock.w[3] & Lock3Mask);
  e.depthWord = stamp;
  return e;
}

void SetStaticEval(HashEntry& e, i32 staticEval, u8 tag) {
  if (staticEval == NoScore || tag == NoEvalTag) return;
  e.staticEval = static_cast<i16>(staticEval);
  e.evalTag = tag;
}

constexpr u16 GenerationMask = HashTable::GenerationCount - 1;
// Added to the keep value of an entry of the running search under aging: above any keep value,
// so that every entry of an earlier search goes first.
constexpr u32 ThisSearchBonus = 512;

u32 GenerationOf(const HashEntry& e) { return e.depthWord & GenerationMask; }
void SetGeneration(HashEntry& e, u16 generation) {
  e.depthWord = static_cast<u16>((e.depthWord & ~GenerationMask) | generation);
}

u32 UpperDepthOf(const HashEntry& e) { return (e.depthWord >> 4) & 63; }
u32 LowerDepthOf(const HashEntry& e) { return (e.depthWord >> 10) & 63; }

void SetUpper(HashEntry& e, i32 score, i32 depth) {
  e.depthWord = static_cast<u16>((e.depthWord & ~(63u << 4)) | (StoredDepth(depth) << 4));
  e.upperScore = static_cast<i16>(score);
}

void SetLower(HashEntry& e, i32 score, i32 depth) {
  e.depthWord = static_cast<u16>((e.depthWord & ~(63u << 10)) | (StoredDepth(depth) << 10));
  e.lowerScore = static_cast<i16>(score);
}

// How much an entry is worth keeping: a bound with a move, or an upper bound, outranks any
// moveless lower bound; among equals the deeper one stays.
u32 KeepValue(const HashEntry& e) {
  const u32 upper = UpperDepthOf(e) != 0 ? UpperDepthOf(e) + 256 : 0;
  const u32 lower = LowerDepthOf(e) + (e.move != 0 ? 256 : 0);
  return std::max(upper, lower);
}

}  // namespace

const PresetRecord* BuiltInPresetRecords() { return PresetRecords; }
i32 BuiltInPresetRecordCount() { return PresetRecordCount; }

void HashTable::Release() {
  ReleaseMain();
  MxFreeTable(presetEntries);
  presetEntries = nullptr;
  presetMask = 1023;
}

void HashTable::ReleaseMain() {
  MxFreeTable(entries);
  entries = nullptr;
  mask = 1023;
}

i32 HashTable::LargestLog2Bytes() {
  const std::size_t memory = MxAvailableMemoryBytes();
  if (memory == 0) return 31;
  // The table is written in full when it is set: a quarter of the memory stays for the system
  // and the other programs, so that the largest table cannot exhaust the machine or the limit.
  return std::clamp(static_cast<i32>(std::bit_width(UsableTableMemory(memory))) - 1, DefaultLog2Bytes, MaxLog2Bytes);
}

i32 HashTable::Log2BytesForMegabytes(i32 mb) {
  i32 n = 19;
  while (mb > 0) {
    mb /= 2;
    ++n;
  }
  return std::clamp(n, DefaultLog2Bytes, LargestLog2Bytes());
}

bool HashTable::TakeMain(i32 log2Bytes, ZeroedAllocator allocate) {
  const std::size_t count = (std::size_t{1} << log2Bytes) / sizeof(HashSlot);
  auto* fresh = static_cast<HashSlot*>(allocate(count, sizeof(HashSlot)));
  if (fresh == nullptr) return false;
  // Under an address-space limit a table that took the last of it would make the next long
  // command line fail to allocate; the smallest size is taken regardless.
  if (log2Bytes > MinLog2Bytes) {
    void* room = allocate(RoomBesideTableBytes, 1);
    if (room == nullptr) {
      MxFreeTable(fresh);
      return false;
    }
    MxFreeTable(room);
  }
  ReleaseMain();
  entries = fresh;
  mask = static_cast<u32>(count - 1);
  // Every page faulted in and zeroed by the system now, outside any clock: on a fresh table of
  // gigabytes the first search would otherwise wait seconds for it. The old table is gone by
  // now, so the two are never in memory together.
  ClearHashTable();
  return true;
}

bool HashTable::ResizeHashTable(i32 log2Bytes, ZeroedAllocator allocate) {
  const i32 wanted = std::clamp(log2Bytes, MinLog2Bytes, LargestLog2Bytes());
  const i32 had = entries != nullptr ? static_cast<i32>(std::bit_width(MainBytes())) - 1 : wanted;
  // The size in hand again: written over rather than given back and faulted in anew, which on a
  // table of gigabytes costs seconds.
  bool taken = entries != nullptr && had == wanted;
  if (taken) {
    ClearHashTable();
  } else {
    taken = TakeMain(wanted, allocate);
  }
  if (!taken && entries != nullptr) {
    // Under an address-space limit the old table's memory may be what the new one lacks.
    ReleaseMain();
    taken = TakeMain(wanted, allocate);
  }
  // Refused: back to the size there was, or with no table before, the largest smaller one that
  // can be had; a size the machine cannot give is no reason to play without a table.
  for (i32 n = std::min(had, wanted - 1); entries == nullptr && n >= MinLog2Bytes; --n) TakeMain(n, allocate);
  if (presetEntries == nullptr) {
    presetEntries = static_cast<PresetEntry*>(allocate(PresetSlots, sizeof(PresetEntry)));
    if (presetEntries != nullptr) {
      presetMask = PresetSlots - 1;
      FillPresets();
    }
  }
  if (entries != nullptr) SeedOpeningEntries();
  return taken;
}

bool HashTable::SetHashSizeMegabytes(i32 mb, ZeroedAllocator allocate) {
  return ResizeHashTable(Log2BytesForMegabytes(mb), allocate);
}

void HashTable::ClearHashTable(unsigned threads) {
  // On several threads, which a table of gigabytes needs to be ready at once.
  MxZeroMemory(entries, MainBytes(), threads != 0 ? threads : static_cast<unsigned>(HardwareThreads()));
}

void HashTable::BeginSearch(bool withAging) {
  aging = withAging;
  if (!aging) return;
  // Generation 0 is never a search's, so empty slots and entries stored without aging always
  // count as earlier ones.
  generation = static_cast<u8>(generation % (GenerationCount - 1) + 1);
}

void HashTable::FillPresets() {
  for (i32 i = 0; i < PresetRecordCount; ++i) {
    const PresetRecord& r = PresetRecords[i];
    PresetEntry& slot = presetEntries[static_cast<u32>(r.key) & presetMask];
    std::memcpy(slot.lock, r.lock, sizeof(slot.lock));
    slot.move = r.move;
  }
}

HashSlot* HashTable::FindSlot(const Position& position, HashEntry& entry) const {
  if (entries == nullptr) return nullptr;
  const LockWords lock = LockOf(position);
  const u32 base = static_cast<u32>(position.key);
  for (u32 i = 0; i < BucketSlots; ++i) {
    HashSlot& slot = entries[(base + i) & mask];
    if (LoadMatching(slot, lock, entry)) return &slot;
  }
  return nullptr;
}

std::optional<HashEntry> HashTable::FindEntry(const Position& position) const {
  HashEntry e;
  if (FindSlot(position, e) == nullptr) return std::nullopt;
  return e;
}

std::optional<HashTable::StoredLower> HashTable::FindLowerBound(const Position& position) const {
  const std::optional<HashEntry> e = FindEntry(position);
  if (!e || LowerDepthOf(*e) == 0) return std::nullopt;
  const i32 score = e->lowerScore;
  if (score > MateZone || score < -MateZone) return std::nullopt;
  return StoredLower{score, static_cast<i32>(LowerDepthOf(*e)), e->move};
}

bool HashTable::SlotOfThisSearch(u32 index) const {
  const HashEntry e = LoadSlot(entries[index]);
  return (e.lock0 | e.lock1 | e.lock2 | e.lock3) != 0 && (!aging || GenerationOf(e) == generation);
}

void HashTable::BeginEvaluation(const EvaluationIdentity& identity) {
  if (evalTag != NoEvalTag && identity == evalIdentity) return;
  // Every tag may still be in the table: none is free for the new identity.
  if (evalTag == LastEvalTag) ClearHashTable();
  evalTag = evalTag == LastEvalTag ? 1 : static_cast<u8>(evalTag + 1);
  evalIdentity = identity;
}

u32 HashTable::VictimSlot(u32 base) const {
  const auto worth = [this](const HashEntry& held) {
    return KeepValue(held) + (aging && GenerationOf(held) == generation ? ThisSearchBonus : 0);
  };
  u32 victim = base & mask;
  u32 victimKeep = worth(LoadSlot(entries[victim]));
  for (u32 i = 1; i < BucketSlots; ++i) {
    const u32 slot = (base + i) & mask;
    const u32 keep = worth(LoadSlot(entries[slot]));
    if (keep < victimKeep) {
      victim = slot;
      victimKeep = keep;
    }
  }
  return victim;
}

void HashTable::StoreStaticEval(const Position& position, i32 staticEval) {
  if (entries == nullptr || evalTag == NoEvalTag) return;
  HashEntry e;
  HashSlot* slot = FindSlot(position, e);
  if (slot == nullptr) {
    slot = &entries[VictimSlot(static_cast<u32>(position.key))];
    e = FreshEntry(LockOf(position), Stamp());
  }
  SetStaticEval(e, staticEval, evalTag);
  StoreSlot(*slot, e);
}

i32 HashTable::FullPermille() const {
  if (entries == nullptr) return 0;
  const u32 sample = std::min<u32>(FullSample, mask + 1);
  u32 used = 0;
  for (u32 i = 0; i < sample; ++i) used += SlotOfThisSearch(i) ? 1 : 0;
  return static_cast<i32>(used * 1000 / sample);
}

void HashTable::StoreHash(const Position& position, i32 bound, i32 score, i32 depth, Move move, i32 staticEval) {
  if (entries == nullptr) return;
  const i32 ply = static_cast<i32>(position.searchPly);
  // Mate scores are stored as distances from this node; repetition verdicts (beyond the mate
  // values) and bare draw values depend on the path and are only kept together with a move.
  if (score > MateZone) {
    if (move == NoMove && score > MateValue) return;
    score += ply;
  } else if (score < -MateZone) {
    if (move == NoMove && score < -MateValue) return;
    score -= ply;
  } else if (move == NoMove && score == DrawScoreAt(ply)) {
    return;
  }

  const LockWords lock = LockOf(position);
  const u32 base = static_cast<u32>(position.key);
  HashEntry e;
  for (u32 i = 0; i < BucketSlots; ++i) {
    HashSlot& slot = entries[(base + i) & mask];
    if (!LoadMatching(slot, lock, e)) continue;
    // A deeper bound stays unless the new, shallower one is tighter.
    if (bound & BoundUpper) {
      const i32 stored = static_cast<i32>(UpperDepthOf(e));
      if (!(stored > depth && e.upperScore < score)) SetUpper(e, score, depth);
    }
    if (bound & BoundLower) {
      const i32 stored = static_cast<i32>(LowerDepthOf(e));
      const bool keepDeeper = stored > depth && e.lowerScore > score;
      const bool keepWithMove = move == NoMove && e.move != NoMove;
      if (!keepDeeper && !keepWithMove) SetLower(e, score, depth);
    }
    if (move != NoMove) e.move = move;
    if (aging) SetGeneration(e, generation);
    SetStaticEval(e, staticEval, evalTag);
    StoreSlot(slot, e);
    return;
  }

  HashEntry fresh = FreshEntry(lock, Stamp());
  fresh.move = move;
  if (bound & BoundUpper) SetUpper(fresh, score, depth);
  if (bound & BoundLower) SetLower(fresh, score, depth);
  SetStaticEval(fresh, staticEval, evalTag);
  StoreSlot(entries[VictimSlot(base)], fresh);
}

bool HashTable::VerifyMoveChain(Position& position, Move move) const {
  i32 made = 0;
  bool pass = true;
  // A capture ends the chain: no position before it can repeat after it.
  while (move != NoMove && position.board[toSquare(move)] == 0 && position.isValidMove(move) &&
         position.makeMove(move)) {
    ++made;
    if (position.repetitionStatus(1) != 0) {
      pass = false;
      break;
    }
    const std::optional<HashEntry> next = FindEntry(position);
    if (!next) break;
    move = next->move;
  }
  for (; made > 0; --made) position.unmakeMove();
  return pass;
}

i32 HashTable::ProbeHash(Position& position, i32 alpha, i32 beta, i32 depth, bool allowMovelessLower,
                         ProbeResult& result) {
  result = ProbeResult{};
  if (depth <= PresetDepthLimit && presetEntries != nullptr) {
    const PresetEntry& preset = presetEntries[static_cast<u32>(position.key) & presetMask];
    const LockWords lock = LockOf(position);
    if (std::memcmp(preset.lock, lock.w, sizeof(lock.w)) == 0 && preset.move != NoMove) {
      result.move = preset.move;
      result.presetHit = true;
      return NoScore;
    }
  }
  HashEntry e;
  HashSlot* slot = FindSlot(position, e);
  if (slot == nullptr) return NoScore;
  // An entry this search uses is one of its own: it must not go before the entries it wrote.
  if (aging && GenerationOf(e) != generation) {
    SetGeneration(e, generation);
    StoreSlot(*slot, e);
  }
  result.move = e.move;
  if (e.evalTag != NoEvalTag && e.evalTag == evalTag) result.staticEval = e.staticEval;
  const i32 ply = static_cast<i32>(position.searchPly);
  bool mateSeen = false;
  bool drawSeen = false;

  const i32 lowerDepth = static_cast<i32>(LowerDepthOf(e));
  if (lowerDepth != 0) {
    i32 s = e.lowerScore;
    bool usable = true;
    if (s > MateValue || s < -MateValue) {
      mateSeen = true;
      usable = false;
    } else if (s > MateZone) {
      s -= ply;
    } else if (s < -MateZone) {
      s += ply;
    } else if (s == DrawScoreAt(ply)) {
      drawSeen = true;
      usable = false;
    }
    if (usable && s > -MateZone && s < MateZone) result.lowerBound = s;
    if (usable && (e.move != NoMove || allowMovelessLower) && lowerDepth >= depth && s >= beta) {
      if (e.move == NoMove) return s;
      if (VerifyMoveChain(position, e.move)) {
        result.entryDepth = lowerDepth;
        return s;
      }
    }
  }

  const i32 upperDepth = static_cast<i32>(UpperDepthOf(e));
  if (upperDepth == 0) return NoScore;
  i32 s = e.upperScore;
  if (s > MateZone) {
    if (s > MateValue) return NoScore;
    s -= ply;
  } else if (s < -MateZone) {
    if (s < -MateValue) return NoScore;
    s += ply;
  } else if (s == DrawScoreAt(ply)) {
    drawSeen = true;
  }
  if (s > -MateZone && s < MateZone && s != DrawScoreAt(ply)) result.upperBound = s;
  if (mateSeen || drawSeen) return NoScore;
  if (upperDepth < depth || s > alpha) return NoScore;
  if (e.move == NoMove) return s;
  if (VerifyMoveChain(position, e.move)) {
    result.entryDepth = upperDepth;
    return s;
  }
  return NoScore;
}

}  // namespace zem
