#pragma once

// The engine side of the UCCI loop: every command the loop does not answer itself (options,
// new game, position, banned moves, go).

#include <string>
#include <vector>

#include "protocol/engine_session.h"
#include "protocol/ucci_command.h"

namespace zem {

// Fills the search limits and the ponder flag for a go command; false for any other
// code. RunSearch is then the search that command asks for.
bool PrepareGo(EngineSession& session, const UcciCommand& command);

// Performs one command; codes that ask for nothing here are ignored without a reply. Returns a
// note for the controller when the input was not taken as written (a refused position, a book
// file that cannot be read, a refused network file, knowledge large without a network), empty
// otherwise.
MxStringW HandleEngineCommand(EngineSession& session, const UcciCommand& command);

// "setoption knowledge" and "setoption evalfile": what the user should be told, or nothing.
std::string ApplyKnowledgeOption(MainSearch& search, const UcciCommand& command);

// "setoption bookfiles": the first name of the list; an empty list changes nothing.
void SetBookFiles(MainSearch& search, const std::vector<MxStringW>& names);

}  // namespace zem
