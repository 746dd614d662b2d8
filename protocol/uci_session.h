#pragma once

// UCI mode: chosen by a first "uci" line (before any "ucci"), it serves the rest of the process
// over the same channel, engine and settings as UCCI, in UCI's words and replies.

#include <optional>

#include "protocol/engine_identity.h"
#include "protocol/engine_session.h"
#include "protocol/text_channel.h"
#include "protocol/uci_command.h"
#include "protocol/uci_reporter.h"
#include "search/search_limits.h"
#include "support/int_types.h"
#include "support/strength_levels.h"

namespace zem {

// The clock kept back for the controller's and the pipes' delay, in milliseconds.
constexpr i32 DefaultMoveOverheadMs = 20;
constexpr i32 MaxMoveOverheadMs = 5000;

struct UciSession {
  EngineSession& engine;
  TextChannel& channel;
  // The handshake gives "id name NAME VERSION", "id author AUTHOR".
  EngineIdentity identity;
  i32 moveOverheadMs = DefaultMoveOverheadMs;
  // The strength: the Level option, or with UCI_LimitStrength the level UCI_Elo maps to.
  i32 level = FullStrength;
  bool limitStrength = false;
  i32 elo = StrengthLevelElo(FullStrength);
  UciReporter reporter{channel, engine};
};

// Answers the "uci" that chose the mode, then serves commands until "quit" or the end of input.
void RunUciSession(UciSession& session);

// ---- Options (uci_options.cpp) ----
// The "option name ..." lines of the handshake, showing the current values.
void AnnounceUciOptions(UciSession& session);
// "setoption": applies the option; what the user is told, why it was refused or a note on a
// value taken (a level that cannot act in full), or nothing.
std::optional<MxStringW> ApplyUciOption(UciSession& session, const UciCommand& command);

// ---- Go (uci_go.cpp) ----
// What one "go" hands to the search.
struct UciGoPlan {
  SearchLimits limits;
  bool ponder = false;
  bool infinite = false;  // "bestmove" waits for "stop"
  i32 mateMoves = 0;
  // Clock words were given, but not the side to move's own time: it counts as zero.
  bool ownClockMissing = false;
};
// The limits of a go line for the side to move: the clock words of that side (less the move
// overhead) through the clock arithmetic of UCCI (the adaptive one when adaptiveClock is set and
// the control has moves to go),
// movetime, depth, nodes, mate, infinite. Every limit given applies; the first reached ends the
// search.
UciGoPlan PlanUciGo(const UciGoArgs& go, Side sideToMove, i32 moveOverheadMs, bool ponderTimeBonus, bool adaptiveClock,
                    u32 pollMask);

// ---- Inspection commands (uci_inspect.cpp) ----
// "d": the board as text, its FEN and its key.
void PrintBoard(TextChannel& channel, const Position& position);
// "eval": the evaluation term by term, as zemtool eval prints it.
void PrintEvaluation(TextChannel& channel, Position& position);
// "go perft N": each root move's leaf count, then "Nodes searched: N".
void PrintPerft(TextChannel& channel, Position& position, i32 depth);

}  // namespace zem
