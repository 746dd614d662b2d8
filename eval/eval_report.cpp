/*
 * Turns one evaluation into named text lines, with the blend inputs from ComputeBlendFactors and
 * the stage terms from BreakDownEvaluation. Paired lines are split by colour, while tempo, lazy
 * and score count for the side to move.
 */
#include "eval/eval_report.h"

#include "eval/evaluate.h"

namespace zem {

namespace {

// The search's full window.
constexpr i32 FullAlpha = -30000;
constexpr i32 FullBeta = 30000;

std::string Line(const char* name, i32 value) { return std::string(name) + " " + std::to_string(value); }

void AddSidePair(std::vector<std::string>& lines, const char* name, const i32 (&terms)[2]) {
  lines.push_back(std::string(name) + " red " + std::to_string(terms[Red]));
  lines.push_back(std::string(name) + " black " + std::to_string(terms[Black]));
}

}  // namespace

std::vector<std::string> EvaluationReport(const Position& position) {
  const BlendFactors factors = ComputeBlendFactors(position);
  const EvalBreakdown breakdown = BreakDownEvaluation(position);
  std::vector<std::string> lines;
  lines.push_back(std::string("side ") + (position.side() == Red ? "red" : "black"));
  lines.push_back(Line("material", factors.materialWeight));
  lines.push_back(Line("phase", factors.phase));
  AddSidePair(lines, "attack", factors.attackLevel);
  AddSidePair(lines, "sidescore", position.sideScore);
  lines.push_back(Line("tempo", position.tempoBonus));
  AddSidePair(lines, "palace", breakdown.palace);
  AddSidePair(lines, "pins", breakdown.pins);
  // Raw counts: the total takes only half their difference, rounded down, so 11 for the mover
  // against 8 adds 1.
  AddSidePair(lines, "rookmobility", breakdown.rookMobility);
  AddSidePair(lines, "knightmobility", breakdown.knightMobility);
  // Equals the score below unless a running score passes 30000 either way by a stage's margin, 160
  // at first.
  lines.push_back(Line("lazy", Evaluate(position, FullAlpha, FullBeta)));
  lines.push_back(Line("score", breakdown.total));
  return lines;
}

}  // namespace zem
