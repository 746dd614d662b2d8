// zemtool: the helper programs around the engine (perft, eval, bench, hashclear, book, presets,
// selfplay, match, gui).
#include <cstdio>
#include <cstring>

#include "tools/subcommands.h"

namespace {

struct SubCommand {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* usage;
};

constexpr SubCommand kSubCommands[] = {
    {"perft", zem::tools::RunPerft, "perft [--divide] [--evasions] DEPTH [FEN]"},
    {"eval", zem::tools::RunEval, "eval [--evalfile FILE] [--bench DEPTH] [FEN]"},
    {"bench", zem::tools::RunBench, "bench [DEPTH] [--pruning LEVEL] [--knowledge LEVEL] [--evalfile FILE] [--threads N]"},
    {"hashclear", zem::tools::RunHashClear, "hashclear [MB] [--threads N]"},
    {"book", zem::tools::RunBook, "book build OUT.DAT INPUT... | book dump FILE [FEN]"},
    {"presets", zem::tools::RunPresets, "presets OPENINGS.TXT OUT.H"},
#ifdef ZEM_PROCESS_TOOLS
    {"selfplay", zem::tools::RunSelfPlay, "selfplay --out FILE (--nodes N | --depth D) [--games N] [--threads N] [--seed S] ... | selfplay --stats FILE..."},
    {"match", zem::tools::RunMatch, "match --engine cmd=PATH ... --engine cmd=PATH ... (--tc BASE+INC | --depth N) ..."},
#endif
#ifdef ZEM_GUI
    {"gui", zem::tools::RunGui, "gui [--port N] [--listen ADDR] [--engine cmd=PATH proto=ucci|uci ...]"},
#endif
};

int PrintUsage() {
  std::fprintf(stderr, "usage:\n");
  for (const SubCommand& c : kSubCommands) std::fprintf(stderr, "  zemtool %s\n", c.usage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return PrintUsage();
  for (const SubCommand& c : kSubCommands) {
    if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 2, argv + 2);
  }
  return PrintUsage();
}
