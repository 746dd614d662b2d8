#include <cstdio>

#include "tools/subcommands.h"

namespace zem::tools {

int RunBook(int, char**) {
  std::fprintf(stderr, "zemtool book: not built yet\n");
  return 2;
}

}  // namespace zem::tools
