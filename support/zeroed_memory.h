#pragma once

#include <cstddef>

namespace zem {

// Sets bytes to zero at the cost of the pages in use rather than of the block: in a large block
// the pages in memory are written over, on up to threads threads, and the others (never used,
// or swapped out) go back to the kernel, which hands out zeroed ones when they are touched, so
// that a block that was never used still costs no memory. Only for heap (anonymous) memory.
void MxZeroMemory(void* memory, std::size_t bytes, unsigned threads = 1);

// count * size zeroed bytes for a large table, or null when the product overflows or the memory
// cannot be had; freed with std::free. From 2 MiB on the block starts on a huge-page boundary
// and the system is asked to back it with huge pages where it gives them. Nothing is written:
// the pages cost memory once they are used.
void* MxAllocateTable(std::size_t count, std::size_t size);

// The machine's physical memory in bytes; 0 when the system does not say.
std::size_t MxPhysicalMemoryBytes();

}  // namespace zem
