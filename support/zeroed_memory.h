#pragma once

#include <cstddef>

namespace zem {

// The huge page of x86-64 (transparent on Linux, the usual large page on Windows); the threads'
// shares of a block written by MxZeroMemory are whole multiples of it, so that no share splits
// a huge page.
constexpr std::size_t TableHugePageBytes = std::size_t{2} << 20;

// Writes zeros over every byte, on up to threads threads whose shares meet on huge-page
// boundaries. Every page of the block is in memory afterwards: a table written so when it is
// made takes the system's page faults and page zeroing then, not in the search that first uses it.
void MxZeroMemory(void* memory, std::size_t bytes, unsigned threads = 1);

// count * size zeroed bytes for a large table, or null when the product overflows or the memory
// cannot be had; freed with MxFreeTable. From 2 MiB on the block starts on a huge-page boundary
// and the system is asked to back it with huge pages where it gives them (on Windows: large pages
// where the account may lock them in memory). A fresh block is not written: its pages cost memory
// once its owner writes them (MxZeroMemory).
void* MxAllocateTable(std::size_t count, std::size_t size);
// Frees a block of MxAllocateTable, or one of std::calloc or std::malloc (the allocators that
// tests put in its place); null is ignored.
void MxFreeTable(void* table);

}  // namespace zem
