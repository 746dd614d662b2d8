#include <cstdio>

#include "tools/subcommands.h"

namespace zem::tools {

int RunEval(int, char**) {
  std::fprintf(stderr, "zemtool eval: not built yet\n");
  return 2;
}

}  // namespace zem::tools
