// zemtool: the helper programs around the engine (perft, eval, bench, hashclear, book, presets,
// selfplay, match, tune, gui).
#include <cstdio>
#include <string>

#include "tools/arguments.h"
#include "tools/subcommands.h"

namespace {

// The run function gets only the words after the command name; usage is the text that follows
// "zemtool " in the list.
struct SubCommand {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* usage;
};

// Both Usage and the lookup in main read this table, so one entry adds a command to both. An entry
// left out by its #ifdef is missing from the help and is answered as an unknown command.
constexpr SubCommand kSubCommands[] = {
    {"perft", zem::tools::RunPerft, "perft [--divide] [--evasions] DEPTH [FEN]"},
    {"eval", zem::tools::RunEval, "eval [--evalfile FILE] [--bench DEPTH] [FEN]"},
    {"bench", zem::tools::RunBench,
     "bench [DEPTH] [--pruning LEVEL] [--knowledge LEVEL] [--evalfile FILE] [--threads N]"},
    {"hashclear", zem::tools::RunHashClear, "hashclear [MB] [--threads N]"},
    {"book", zem::tools::RunBook, "book build OUT.DAT INPUT... | book dump FILE [FEN]"},
    {"presets", zem::tools::RunPresets, "presets OPENINGS.TXT OUT.H"},
#ifdef ZEM_PROCESS_TOOLS
    {"selfplay", zem::tools::RunSelfPlay,
     "selfplay --out FILE (--nodes N | --depth D) [--games N] [--threads N] [--seed S] ... | selfplay --stats FILE..."},
    {"match", zem::tools::RunMatch,
     "match --engine cmd=PATH ... --engine cmd=PATH ... (--tc BASE+INC | --depth N) ..."},
    {"tune", zem::tools::RunTune,
     "tune --engine cmd=PATH ... --state FILE --iterations N (--tc BASE+INC | --depth N) ..."},
#endif
#ifdef ZEM_GUI
    {"gui", zem::tools::RunGui, "gui [--port N] [--listen ADDR] [--engine cmd=PATH proto=ucci|uci ...]"},
#endif
};

std::string Usage() {
  std::string usage = "usage:\n";
  for (const SubCommand& c : kSubCommands) usage += std::string("  zemtool ") + c.usage + "\n";
  return usage + "zemtool COMMAND --help shows a command's own usage.\n";
}

}  // namespace

int main(int argc, char** argv) {
  // A missing command is an error, so the usage goes to stderr with UsageStatus; asking for help
  // goes through PrintHelp.
  if (argc < 2) {
    std::fputs(Usage().c_str(), stderr);
    return zem::tools::UsageStatus;
  }
  // A std::string, so that the comparisons below look at the characters and not at pointers.
  const std::string first = argv[1];
  if (first == "--help" || first == "-h" || first == "help") return zem::tools::PrintHelp(Usage());
  for (const SubCommand& c : kSubCommands) {
    // For "zemtool perft --divide 5" the command gets argc 2 and its argv[0] is "--divide", not a
    // program name.
    if (first == c.name) return c.run(argc - 2, argv + 2);
  }
  std::fprintf(stderr, "zemtool: unknown command \"%s\"\n%s", first.c_str(), Usage().c_str());
  return zem::tools::UsageStatus;
}
