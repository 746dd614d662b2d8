#include "support/fixed_pool.h"

#include <cstdlib>
#include <cstring>
#include <new>

// The sanitizer's header comes with GCC and Clang on Linux; MinGW has none and no sanitizer.
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

namespace zem {

namespace {

// A pool block starts with one link word (8 bytes) before its elements.
constexpr std::size_t BlockHeaderBytes = 8;
// A free element's first bytes hold the link to the next one. Byte-pool elements are only 4-byte
// aligned, so the link is copied rather than accessed as a pointer.
constexpr std::size_t LinkBytes = sizeof(void*);

void* ReadLink(const void* at) {
  void* link;
  std::memcpy(&link, at, LinkBytes);
  return link;
}

void WriteLink(void* at, void* link) { std::memcpy(at, &link, LinkBytes); }

void* AllocateOrThrow(std::size_t bytes) {
  void* memory = std::malloc(bytes);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

}  // namespace

MxFixedPool::MxFixedPool(i32 elementSizeBytes, i32 perBlock)
    // A free element holds the link to the next one, so none may be smaller than the link.
    : elementSize(elementSizeBytes < static_cast<i32>(LinkBytes) ? static_cast<i32>(LinkBytes) : elementSizeBytes),
      elementsPerBlock(perBlock <= 1 ? 64 : perBlock) {}

MxFixedPool::~MxFixedPool() {
  while (blocks != nullptr) {
    void* previous = ReadLink(blocks);
    ASAN_UNPOISON_MEMORY_REGION(blocks, BlockHeaderBytes + std::size_t(elementsPerBlock) * elementSize);
    std::free(blocks);
    blocks = previous;
  }
}

void MxFixedPool::AddBlock() {
  const std::size_t bytes = BlockHeaderBytes + std::size_t(elementsPerBlock) * elementSize;
  auto* block = static_cast<unsigned char*>(AllocateOrThrow(bytes));
  WriteLink(block, blocks);
  blocks = block;
  ++blockCount;
  // Thread the elements in address order, so the first taken is the lowest.
  unsigned char* first = block + BlockHeaderBytes;
  for (i32 i = elementsPerBlock - 1; i >= 0; --i) Push(first + std::size_t(i) * elementSize);
}

i32 MxFixedPool::BlockCount() const {
  const std::lock_guard<std::mutex> held(lock);
  return blockCount;
}

void* MxFixedPool::Take() {
  const std::lock_guard<std::mutex> held(lock);
  if (freeList == nullptr) AddBlock();
  void* element = freeList;
  freeList = ReadLink(element);
  ASAN_UNPOISON_MEMORY_REGION(element, elementSize);
  return element;
}

void MxFixedPool::GiveBack(void* element) {
  const std::lock_guard<std::mutex> held(lock);
  Push(element);
}

void* MxFixedPool::TakeChain(i32 n, i32& count) {
  const std::lock_guard<std::mutex> held(lock);
  if (freeList == nullptr) AddBlock();
  void* first = freeList;
  void* last = first;
  count = 1;
  for (void* next = ReadLink(last); count < n && next != nullptr; next = ReadLink(last)) {
    last = next;
    ++count;
  }
  freeList = ReadLink(last);
  WriteLink(last, nullptr);
  return first;
}

void MxFixedPool::GiveBackChain(void* chain) {
  if (chain == nullptr) return;
  void* last = chain;
  for (void* next = ReadLink(last); next != nullptr; next = ReadLink(last)) last = next;
  const std::lock_guard<std::mutex> held(lock);
  WriteLink(last, freeList);
  freeList = chain;
}

void MxFixedPool::Push(void* element) {
  WriteLink(element, freeList);
  freeList = element;
  // A free element is off limits to everyone but the pool, which only reads its link.
  ASAN_POISON_MEMORY_REGION(static_cast<unsigned char*>(element) + LinkBytes, elementSize - LinkBytes);
}

namespace {

// Capacity classes and their elements per pool block; an element holds the units and the
// four-unit terminator.
constexpr i32 ClassCapacity[PooledClassCount] = {32, 64, 128, 256, 512};
constexpr i32 ClassElementsPerBlock[PooledClassCount] = {512, 256, 128, 64, 32};

// Kind 0 is wide text (2-byte units), kind 1 bytes. The pools live in static storage that needs no
// construction, so that the first registration can build them in place whatever the order in
// which the units' static objects are built.
constexpr i32 KindCount = 2;
alignas(MxFixedPool) unsigned char poolStorage[KindCount][PooledClassCount][sizeof(MxFixedPool)];
i32 registrations[KindCount];
bool poolsBuilt[KindCount];

constexpr i32 KindOf(i32 unitSize) { return unitSize == 2 ? 0 : 1; }
constexpr i32 UnitSizeOf(i32 kind) { return kind == 0 ? 2 : 1; }
constexpr i32 ElementBytes(i32 kind, i32 classIndex) { return (ClassCapacity[classIndex] + 4) * UnitSizeOf(kind); }

MxFixedPool* PoolAt(i32 kind, i32 classIndex) {
  return std::launder(reinterpret_cast<MxFixedPool*>(poolStorage[kind][classIndex]));
}

void BuildPools(i32 kind) {
  if (poolsBuilt[kind]) return;
  for (i32 c = 0; c < PooledClassCount; ++c) {
    new (poolStorage[kind][c]) MxFixedPool(ElementBytes(kind, c), ClassElementsPerBlock[c]);
  }
  poolsBuilt[kind] = true;
}

void DestroyPools(i32 kind) {
  if (!poolsBuilt[kind]) return;
  for (i32 c = 0; c < PooledClassCount; ++c) PoolAt(kind, c)->~MxFixedPool();
  poolsBuilt[kind] = false;
}

// Each thread keeps a chain of free elements of each pool, so that most takes and gives back
// touch no lock. A block given back on another thread than took it joins that thread's chain:
// the elements of one pool are alike. A chain that grows to CacheLimit goes back to the pool
// whole; an empty one takes CacheRefill elements. When the thread ends, its chains go back and
// later calls (static objects destroyed after it) go to the pools directly.
constexpr i32 CacheRefill = 16;
constexpr i32 CacheLimit = 64;

struct ThreadCache {
  void* chain[KindCount][PooledClassCount];
  i32 count[KindCount][PooledClassCount];
  bool armed;   // the closer below is built, so the chains go back at the thread's end
  bool closed;  // the thread is ending: its chains stay empty, and blocks go to the pools
};
// Trivially destructible: it stays usable after the closer has run.
thread_local ThreadCache threadCache;

struct CacheCloser {
  ~CacheCloser() {
    ThreadCache& cache = threadCache;
    for (i32 kind = 0; kind < KindCount; ++kind) {
      for (i32 c = 0; c < PooledClassCount; ++c) {
        if (poolsBuilt[kind]) PoolAt(kind, c)->GiveBackChain(cache.chain[kind][c]);
        cache.chain[kind][c] = nullptr;
        cache.count[kind][c] = 0;
      }
    }
    cache.armed = false;
    cache.closed = true;
  }
};
thread_local CacheCloser cacheCloser;

void Arm(ThreadCache& cache) {
  if (cache.armed) return;
  // Using the closer builds it, which has its destructor run at the thread's end.
  static_cast<void>(&cacheCloser);
  cache.armed = true;
}

}  // namespace

MxFixedPool& PoolFor(i32 unitSize, i32 classIndex) {
  const i32 kind = KindOf(unitSize);
  // A buffer made before any registration of its kind (not possible through the header, but
  // cheap to allow) still gets its pools; the last unregistration frees them.
  BuildPools(kind);
  return *PoolAt(kind, classIndex);
}

void* TakeBlock(i32 unitSize, i32 capacity) {
  const i32 classIndex = PoolClassOf(capacity);
  if (classIndex < 0) return AllocateOrThrow(std::size_t(capacity + 4) * unitSize);
  const i32 kind = KindOf(unitSize);
  ThreadCache& cache = threadCache;
  void*& chain = cache.chain[kind][classIndex];
  if (chain == nullptr) {
    MxFixedPool& pool = PoolFor(unitSize, classIndex);
    if (cache.closed) return pool.Take();
    Arm(cache);
    chain = pool.TakeChain(CacheRefill, cache.count[kind][classIndex]);
  }
  void* element = chain;
  chain = ReadLink(element);
  --cache.count[kind][classIndex];
  ASAN_UNPOISON_MEMORY_REGION(element, ElementBytes(kind, classIndex));
  return element;
}

void GiveBackBlock(i32 unitSize, i32 capacity, void* block) {
  if (block == nullptr) return;
  const i32 classIndex = PoolClassOf(capacity);
  if (classIndex < 0) {
    std::free(block);
    return;
  }
  const i32 kind = KindOf(unitSize);
  ThreadCache& cache = threadCache;
  if (!cache.armed) {
    if (cache.closed) {
      PoolFor(unitSize, classIndex).GiveBack(block);
      return;
    }
    Arm(cache);
  }
  void*& chain = cache.chain[kind][classIndex];
  WriteLink(block, chain);
  ASAN_POISON_MEMORY_REGION(static_cast<unsigned char*>(block) + LinkBytes, ElementBytes(kind, classIndex) - LinkBytes);
  chain = block;
  if (++cache.count[kind][classIndex] >= CacheLimit) {
    PoolFor(unitSize, classIndex).GiveBackChain(chain);
    chain = nullptr;
    cache.count[kind][classIndex] = 0;
  }
}

MxPoolRegistration::MxPoolRegistration() {
  for (i32 kind = 0; kind < KindCount; ++kind) {
    if (registrations[kind]++ == 0) BuildPools(kind);
  }
}

MxPoolRegistration::~MxPoolRegistration() {
  for (i32 kind = 0; kind < KindCount; ++kind) {
    if (--registrations[kind] == 0) DestroyPools(kind);
  }
}

}  // namespace zem
