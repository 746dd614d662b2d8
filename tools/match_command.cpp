// zemtool match: engine matches with rule adjudication and SPRT (the runner lives in match/).
#include "match/runner.h"
#include "tools/subcommands.h"

namespace zem::tools {

int RunMatch(int argc, char** argv) { return match::RunMatchCommand(argc, argv); }

}  // namespace zem::tools
