#pragma once

// UCCI mode: chosen by a "ucci" line, it answers the handshake and serves commands in UCCI's
// words until "quit" or the end of input.

#include "protocol/engine_session.h"
#include "protocol/text_channel.h"

namespace zem {

// Answers the "ucci" that chose the mode, then serves commands.
void RunUcciSession(EngineSession& engine, TextChannel& channel);

}  // namespace zem
