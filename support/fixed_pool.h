#pragma once

#include <cstddef>
#include <mutex>

#include "support/int_types.h"

namespace zem {

// A free list of equal-sized elements carved from blocks of the heap. The protocol code makes and
// drops many short strings per line; taking or giving back an element is one pointer pop or push
// under the pool's lock, so that any thread may take an element and any other give it back
// (self-play's games, the GUI's server and the search's helpers all make strings). Blocks return
// to the heap only when the pool is destroyed. The strings' blocks (TakeBlock) come through a
// cache of each thread, which takes and gives back whole chains.
class MxFixedPool {
 public:
  MxFixedPool(i32 elementSize, i32 elementsPerBlock);
  ~MxFixedPool();
  MxFixedPool(const MxFixedPool&) = delete;
  MxFixedPool& operator=(const MxFixedPool&) = delete;

  void* Take();
  void GiveBack(void* element);
  // Up to n free elements (at least one) linked through their first bytes, the last link null;
  // count receives how many.
  void* TakeChain(i32 n, i32& count);
  // A chain as TakeChain links it.
  void GiveBackChain(void* chain);

  i32 ElementSize() const { return elementSize; }
  i32 ElementsPerBlock() const { return elementsPerBlock; }
  i32 BlockCount() const;

 private:
  // Both with the lock held.
  void AddBlock();
  void Push(void* element);

  mutable std::mutex lock;

  i32 elementSize;
  i32 elementsPerBlock;
  void* blocks = nullptr;    // newest block; its first word links to the previous one
  void* freeList = nullptr;  // first free element; its first bytes link to the next
  i32 blockCount = 0;
};

// The five pooled capacity classes (32, 64, 128, 256, 512 units) of each buffer kind.
constexpr i32 PooledClassCount = 5;
constexpr i32 LargestPooledCapacity = 512;

// Index 0..4 of a pooled capacity, or -1 when the capacity is served by the heap.
constexpr i32 PoolClassOf(i32 capacity) {
  switch (capacity) {
    case 32:
      return 0;
    case 64:
      return 1;
    case 128:
      return 2;
    case 256:
      return 3;
    case 512:
      return 4;
    default:
      return -1;
  }
}

// Buffer kinds: unitSize 2 for wide text, 1 for bytes.
MxFixedPool& PoolFor(i32 unitSize, i32 classIndex);
// A block able to hold capacity units and the four terminator units, and its return; any thread
// may give back a block that another took. Most calls touch only the calling thread's cache.
void* TakeBlock(i32 unitSize, i32 capacity);
void GiveBackBlock(i32 unitSize, i32 capacity, void* block);

// Every translation unit that includes this header registers while static objects are built and
// unregisters at exit; the first registration builds the ten pools and the last one frees them,
// so strings may live in static objects of any unit.
struct MxPoolRegistration {
  MxPoolRegistration();
  ~MxPoolRegistration();
  MxPoolRegistration(const MxPoolRegistration&) = delete;
  MxPoolRegistration& operator=(const MxPoolRegistration&) = delete;
};
static const MxPoolRegistration poolRegistration;

}  // namespace zem
