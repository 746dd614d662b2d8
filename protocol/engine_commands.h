#pragma once

// The engine side of the command loop: building the engine at start-up and performing every
// command the loop does not answer itself (options, new game, position, banned moves, go).

#include <memory>

#include "protocol/ucci_command.h"
#include "search/engine.h"

namespace zem {

struct EngineSession {
  Engine engine;
  // "setoption ponder": a move we may ponder on is given a quarter more time.
  bool ponderTimeBonus = false;
};

// Start-up in its fixed order: both random generators seeded with zeros, the move tables and
// keys, the fault translator, the engine with its default settings, start position and 16 MB
// table (presets filled, opening entries seeded), the search state. Null when the tables cannot
// be built. The caller hands the engine its channel.
std::unique_ptr<EngineSession> StartEngine();

// Fills the search limits and the ponder and draw flags for a go command; false for any other
// code. RunSearch is then the search that command asks for.
bool PrepareGo(EngineSession& session, const UcciCommand& command);

// Performs one command; codes that ask for nothing here are ignored without a reply.
void HandleEngineCommand(EngineSession& session, const UcciCommand& command);

// "setoption bookfiles": the first name of the list, made absolute against the working
// directory when possible; an empty list changes nothing.
void SetBookPath(EngineSettings& settings, const std::vector<MxStringW>& names);

// "setoption newgame": generators reseeded from the tick count, table cleared, a new opening
// seeded.
void StartNewGame(Engine& engine);

}  // namespace zem
