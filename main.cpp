// ZEM: a Xiangqi engine speaking UCCI on its standard input and output; `zem --tune` also takes
// the tuner's options.
#include "protocol/command_loop.h"

int main(int argc, char** argv) { return zem::RunCommandLoop(zem::TuningRequested(argc, argv)); }
