#pragma once

#include <cstddef>

namespace zem {

// Sets bytes to zero without writing every page of a large block: the whole pages inside it go
// back to the kernel, which hands out zeroed ones when they are touched again, so the cost is
// that of the pages in use rather than of the block. Only for heap (anonymous) memory.
void MxZeroMemory(void* memory, std::size_t bytes);

}  // namespace zem
