#pragma once

#include <cstddef>

namespace zem {

// Writes zeros over every byte, on up to threads threads whose shares meet on huge-page
// boundaries. Every page of the block is in memory afterwards: a table written so when it is
// made takes the system's page faults and page zeroing then, not in the search that first uses it.
void MxZeroMemory(void* memory, std::size_t bytes, unsigned threads = 1);

// count * size zeroed bytes for a large table, or null when the product overflows or the memory
// cannot be had; freed with std::free. From 2 MiB on the block starts on a huge-page boundary
// and the system is asked to back it with huge pages where it gives them. A fresh block is not
// written: its pages cost memory once its owner writes them (MxZeroMemory).
void* MxAllocateTable(std::size_t count, std::size_t size);

}  // namespace zem
