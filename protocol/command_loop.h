#pragma once

namespace zem {

// The whole life of the engine process: start-up, the command loop over the standard input and
// output, shutdown. Returns the exit status (always 0).
int RunCommandLoop();

}  // namespace zem
