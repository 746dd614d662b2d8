#include <cstdio>

#include "tools/subcommands.h"

namespace zem::tools {

int RunPresets(int, char**) {
  std::fprintf(stderr, "zemtool presets: not built yet\n");
  return 2;
}

}  // namespace zem::tools
