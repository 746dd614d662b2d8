#pragma once

// A vector whose elements start on a cache-line boundary. The network's kernels read their
// weights 32 and 64 bytes at a time, and a read that straddles two cache lines costs more.

#include <cstddef>
#include <new>
#include <vector>

namespace zem {

template <typename T, std::size_t Alignment>
struct AlignedAllocator {
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = AlignedAllocator<U, Alignment>;
  };

  AlignedAllocator() = default;
  template <typename U>
  AlignedAllocator(const AlignedAllocator<U, Alignment>&) noexcept {}

  T* allocate(std::size_t n) { return static_cast<T*>(::operator new (n * sizeof(T), std::align_val_t{Alignment})); }
  void deallocate(T* p, std::size_t) noexcept { ::operator delete (p, std::align_val_t{Alignment}); }

  friend bool operator==(const AlignedAllocator&, const AlignedAllocator&) { return true; }
};

constexpr std::size_t CacheLineBytes = 64;

template <typename T>
using CacheAlignedVector = std::vector<T, AlignedAllocator<T, CacheLineBytes>>;

}  // namespace zem
