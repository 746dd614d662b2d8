#pragma once

// The evaluation of a position stage by stage, as text lines: what "zemtool eval" prints and the
// UCI "eval" command answers. The position's evaluation tables must be prepared.

#include <string>
#include <vector>

#include "board/position.h"

namespace zem {

// "side ...", the blend factors, each stage's terms by side, "lazy N" and last "score N".
std::vector<std::string> EvaluationReport(const Position& position);

}  // namespace zem
