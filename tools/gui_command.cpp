// zemtool gui: the browser GUI's server (it lives in gui/), with the engine named as in
// zemtool match.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "gui/game_store.h"
#include "gui/server.h"
#include "match/engine/engine_process.h"
#include "match/match_options.h"
#include "tools/arguments.h"
#include "tools/subcommands.h"

namespace zem::tools {

namespace {

// Starts the browser GUI's server from the command line. RunGui fills a ServerSettings with
// defaults, lets the options overwrite them, and builds the server from the result. The server is
// bound before its addresses are printed, so a failed bind ends with an error and no address.
// Control then stays in Run while the server works.
constexpr const char* GuiUsage =
    "usage: zemtool gui [--port N] [--listen ADDR] [--engine cmd=PATH [proto=ucci|uci] [args=\"...\"]\n"
    "                   [name=N] [dir=DIR] [init=\"LINE\"]... [ranks=0|1] [units=auto|ms|s]]\n"
    "                   [--sessions N] [--db FILE]\n"
    "Serves the page on ADDR (default 127.0.0.1) and prints the address to open; Ctrl-C stops it\n"
    "and every engine it started. The default engine is the zem beside zemtool, in UCI mode.\n"
    "Games are saved as they are played in FILE (default $XDG_DATA_HOME/zem/games.sqlite, else\n"
    "~/.local/share/zem/games.sqlite; \":memory:\" keeps none).\n";

// The zem beside this zemtool, in UCI mode, which offers MultiPV to the analysis.
match::EngineConfig DefaultEngine() {
  match::EngineConfig engine;
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // A zemtool at /opt/zem/zemtool gives /opt/zem/zem. If the link cannot be read, the bare name
  // zem is used instead of a path.
  engine.command = error ? "zem" : (self.parent_path() / "zem").string();
  engine.name = "ZEM";
  engine.protocol = match::Protocol::Uci;
  return engine;
}

int Refuse(const std::string& problem) { return RefuseArguments("gui", problem, GuiUsage); }

}  // namespace

int RunGui(int argc, char** argv) {
  gui::ServerSettings settings;
  settings.engine = DefaultEngine();
  if (AsksForHelp(argc, argv)) return PrintHelp(GuiUsage);
  settings.libraryPath = gui::DefaultLibraryPath();
  // The default is settled before the options are read, so --db replaces it. An empty default path
  // becomes ":memory:", where games are not kept on disk.
  if (settings.libraryPath.empty()) settings.libraryPath = ":memory:";
  for (int i = 0; i < argc; ++i) {
    const std::string_view word = argv[i];
    const bool hasValue = i + 1 < argc;
    if (word == "--port" && hasValue) {
      if (std::string problem = ReadNumber(word, argv[++i], 1, 65535, settings.port); !problem.empty()) {
        return Refuse(problem);
      }
    } else if (word == "--listen" && hasValue) {
      settings.host = argv[++i];
    } else if (word == "--db" && hasValue) {
      settings.libraryPath = argv[++i];
    } else if (word == "--sessions" && hasValue) {
      int sessions = 0;
      if (std::string problem = ReadNumber(word, argv[++i], 1, 64, sessions); !problem.empty()) return Refuse(problem);
      settings.maxSessions = std::size_t(sessions);
    } else if (word == "--engine") {
      // The engine settings run up to the next word that starts with two dashes. In "--engine
      // cmd=a proto=uci --port 80" i is 0 and end becomes 3, so two words are parsed; i is then
      // set to 2 and the loop's own step lands on --port.
      int end = i + 1;
      while (end < argc && std::string_view(argv[end]).rfind("--", 0) != 0) ++end;
      // Parsing starts from a fresh EngineConfig, so the name and protocol of the default engine
      // do not carry over to the one given here. With several --engine options the last one
      // counts.
      match::EngineConfig engine;
      if (std::string problem = match::ParseEngineSettings(argv + i + 1, end - i - 1, engine); !problem.empty()) {
        return Refuse(problem);
      }
      settings.engine = engine;
      i = end - 1;
    } else if (!hasValue && (word == "--port" || word == "--listen" || word == "--sessions")) {
      return Refuse(MissingValue(word));
    } else {
      return Refuse(UnknownArgument(word));
    }
  }
  // Ctrl-C kills every engine the games started, then ends the server.
  match::InstallChildGuards();
  gui::GuiServer server(settings);
  if (std::string problem = server.Bind(); !problem.empty()) {
    std::fprintf(stderr, "zemtool gui: %s\n", problem.c_str());
    return 1;
  }
  if (const std::string warning = server.ExposureWarning(); !warning.empty())
    std::fprintf(stderr, "zemtool gui: %s\n", warning.c_str());
  std::printf("zemtool gui: open %s\n", server.Url().c_str());
  // Starts at 1 because the line above has already printed the main address.
  for (std::size_t i = 1; i < server.Urls().size(); ++i) std::printf("zemtool gui: or %s\n", server.Urls()[i].c_str());
  if (settings.libraryPath != ":memory:")
    std::printf("zemtool gui: games are saved in %s\n", settings.libraryPath.c_str());
  // Output to a pipe or file is buffered, so without the flush the address could stay unseen while
  // Run is serving.
  std::fflush(stdout);
  server.Run();
  return 0;
}

}  // namespace zem::tools
