#pragma once

// What an engine's "info" lines say about its search, in either dialect: the fields a front end
// shows while the engine thinks and a record keeps afterwards.

#include <string>
#include <vector>

#include "support/int_types.h"

namespace zem::match {

struct SearchInfo {
  bool hasDepth = false;
  i32 depth = 0;
  i32 multiPv = 1;  // the rank of the line, 1 when the engine names none
  bool hasScore = false;
  i32 score = 0;                          // from the mover's side; mate in n is +-(MateReportBase - n)
  bool mate = false;                      // the score came as "mate N"
  bool bound = false;                     // a lowerbound or upperbound, not an exact score
  i64 nodes = -1, nps = -1, timeMs = -1;  // -1: not given
  std::vector<std::string> pv;            // as the engine wrote the moves
};

// A reported mate in n moves is the score +-(MateReportBase - n), from the mover's side: large
// enough to rank above every centipawn score, and the moves come back from it exactly.
constexpr i32 MateReportBase = 30000;

// The score of "mate N" (N moves, negative when the mover is mated), and back.
constexpr i32 MateReportScore(i32 moves) { return moves >= 0 ? MateReportBase - moves : -MateReportBase - moves; }
constexpr i32 MateMovesOfReport(i32 score) { return score >= 0 ? MateReportBase - score : -MateReportBase - score; }

// The fields of an "info" line split into words (words[0] == "info"); unknown words are passed
// over, and "string" ends the fields.
SearchInfo ParseSearchInfo(const std::vector<std::string>& words);

}  // namespace zem::match
