#include <cstdio>

#include "tools/subcommands.h"

namespace zem::tools {

int RunBench(int, char**) {
  std::fprintf(stderr, "zemtool bench: not built yet\n");
  return 2;
}

}  // namespace zem::tools
