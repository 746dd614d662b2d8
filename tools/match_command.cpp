// zemtool match: engine matches with rule adjudication and SPRT (the runner lives in match/).
#include "match/match_options.h"
#include "match/runner.h"
#include "tools/arguments.h"
#include "tools/subcommands.h"

namespace zem::tools {

int RunMatch(int argc, char** argv) {
  if (AsksForHelp(argc, argv)) return PrintHelp(match::MatchUsage);
  return match::RunMatchCommand(argc, argv);
}

}  // namespace zem::tools
