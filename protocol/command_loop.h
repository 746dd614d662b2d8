#pragma once

namespace zem {

// The whole life of the engine process: start-up, the command loop over the standard input and
// output, shutdown. Returns the exit status (always 0). A tuning engine (`zem --tune`) shows and
// takes the options "tune NAME" of the tunable search numbers (search/tunable_params.h) in UCI.
int RunCommandLoop(bool tuning = false);

// "--tune" among the program's arguments; others are ignored, as before.
bool TuningRequested(int argc, char** argv);

}  // namespace zem
