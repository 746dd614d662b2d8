#pragma once

#include "search/engine_settings.h"

namespace zem {

class TextChannel;

// The option lines of the "ucci" reply, showing the given values: the five of the protocol and
// the pruning and knowledge levels, the network file and the threads.
void AnnounceUcciOptions(TextChannel& channel, const EngineSettings& settings, bool useMillisec);

}  // namespace zem
