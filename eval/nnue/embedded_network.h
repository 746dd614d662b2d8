#pragma once

// The bytes of the network file built into the program (data/zem.nnue when the build found
// one), empty when there was none. Defined by a source file the build generates.

#include <span>

#include "support/int_types.h"

namespace zem::nnue {

std::span<const u8> EmbeddedNetworkBytes();

}  // namespace zem::nnue
