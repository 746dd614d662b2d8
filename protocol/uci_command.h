#pragma once

// The UCI dialect: the commands a UCI controller sends, parsed into one record. Words are
// compared without regard to letter case; the "position" command follows the UCCI rules word for
// word, so both dialects load a game the same way.

#include <vector>

#include "support/int_types.h"
#include "support/wide_string.h"

namespace zem {

enum class UciCode : i32 {
  None,  // unknown first word: refused with its reason
  Uci,
  Debug,
  IsReady,
  SetOption,
  Register,
  UciNewGame,
  Position,
  Go,
  Stop,
  PonderHit,
  Quit,
  Display,   // "d": the board, its FEN and key
  Evaluate,  // "eval": the evaluation term by term
};

// What "go" asked for; a number that was not given stays at its "not given" value.
struct UciGoArgs {
  static constexpr i64 NotGiven = -1;
  // "w" is red and "b" black, as in the FEN.
  i64 wtime = NotGiven;
  i64 btime = NotGiven;
  i64 winc = NotGiven;
  i64 binc = NotGiven;
  i64 movesToGo = NotGiven;
  i64 moveTime = NotGiven;
  i64 depth = NotGiven;
  i64 nodes = NotGiven;
  i64 mate = NotGiven;
  i64 perft = NotGiven;
  bool infinite = false;
  bool ponder = false;
  std::vector<MxStringW> searchMoves;  // four characters each

  bool Given(i64 value) const { return value != NotGiven; }
};

struct UciCommand {
  UciCode code = UciCode::None;
  MxStringW word;  // the first word, for the reply that refuses an unknown command
  // setoption: the name's words joined by single spaces, and the value as written.
  MxStringW optionName;
  MxStringW optionValue;
  bool optionHasValue = false;
  // position: the same fields as the UCCI command's.
  MxStringW positionText;
  std::vector<MxStringW> moveTexts;
  UciGoArgs go;
  // Why parts of the line were not taken (e.g. "go depth x": "depth needs a number"); the
  // command still runs with the rest.
  std::vector<MxStringW> refusals;
};

// Parses one line into a fresh record.
void ParseUciCommandLine(const MxStringW& line, UciCommand& command);

}  // namespace zem
