// ZEM: a Xiangqi engine speaking UCCI on its standard input and output.
#include "protocol/command_loop.h"

int main() { return zem::RunCommandLoop(); }
