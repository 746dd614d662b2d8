#pragma once

// Simultaneous perturbation stochastic approximation over a few whole-number parameters: each
// iteration moves every parameter at once by +c_k or -c_k (the signs at random), plays the two
// sides against each other and steps the values by a_k * result / (2 c_k) towards the side that
// scored, with the gains a_k = a / (A + k + 1)^alpha and c_k = c / (k + 1)^gamma.
//
// The state file (spsa state 1) holds everything a run needs to go on where it stopped, each
// value printed so that it reads back exactly:
//   spsa state 1
//   seed <TAB> S
//   iteration <TAB> K                     (the iterations done)
//   schedule <TAB> A <TAB> ALPHA <TAB> GAMMA
//   param <TAB> NAME <TAB> THETA <TAB> MIN <TAB> MAX <TAB> C <TAB> A
// It is written to a temporary file beside it and renamed over it, so that a run killed while
// writing leaves the previous state whole.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/int_types.h"

namespace zem::tune {

struct SpsaParam {
  std::string name;
  double theta = 0;  // the value being tuned, kept as a real number between its steps
  i32 min = 0, max = 0;
  double c = 1;  // the first perturbation
  double a = 1;  // the first gain
};

struct SpsaSchedule {
  double stability = 0;  // A, about a tenth of the iterations planned
  double alpha = 0.602;
  double gamma = 0.101;
};

struct SpsaState {
  u64 seed = 0;
  i32 iteration = 0;  // the iterations done: the next one is k = iteration
  SpsaSchedule schedule;
  std::vector<SpsaParam> params;
};

// One iteration's two sides: the values each side plays (rounded, within range), the signs of the
// perturbation and its size for each parameter.
struct SpsaPoint {
  i32 iteration = 0;
  std::vector<i32> plus, minus;
  std::vector<i32> delta;  // +1 or -1
  std::vector<double> ck;
};

double GainA(const SpsaState& state, const SpsaParam& param, i32 k);
double GainC(const SpsaState& state, const SpsaParam& param, i32 k);

// The signs of iteration k, from the seed and k alone, so that every machine of a shared run
// draws the same ones.
std::vector<i32> Perturbation(u64 seed, i32 k, std::size_t count);

// The iteration's two sides.
SpsaPoint PointOf(const SpsaState& state);

// Takes the result of the plus side against the minus side, from -1 (every game lost) to +1
// (every game won), as the mean of its points less its opponent's per game: theta moves by
// a_k * result / (2 c_k) * delta, kept within range, and the iteration counts as done.
void ApplyResult(SpsaState& state, const SpsaPoint& point, double result);

// The values as they would be played: theta rounded.
std::vector<i32> RoundedTheta(const SpsaState& state);

// Plays iterations until `iterations` are done; play gives the result of a point, or nothing to
// stop (the state is then as after the last iteration finished). after is called at each
// iteration's end (to save the state, print progress); false from it stops too.
void RunSpsa(SpsaState& state, i32 iterations, const std::function<std::optional<double>(const SpsaPoint&)>& play,
             const std::function<bool(const SpsaState&, const SpsaPoint&, double)>& after);

std::string FormatState(const SpsaState& state);
// Empty on success, else what is wrong with the text.
std::string ParseState(const std::string& text, SpsaState& state);
// Empty on success, else why the file could not be written; the old file stays whole then.
std::string WriteStateFile(const std::string& path, const SpsaState& state);

}  // namespace zem::tune
