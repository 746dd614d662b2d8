#include <cstdio>

#include "tools/subcommands.h"

namespace zem::tools {

int RunPerft(int, char**) {
  std::fprintf(stderr, "zemtool perft: not built yet\n");
  return 2;
}

}  // namespace zem::tools
