/*
 * Tunes bounded whole numbers by simultaneous perturbation (SPSA) and keeps the progress in a
 * tab-separated text file. RunSpsa repeats one cycle: PointOf moves every parameter up or down at
 * once, the caller's play function measures the two sides, ApplyResult shifts the values, and the
 * caller's after function can save them. Between iterations the values stay real numbers and are
 * rounded only to be played or shown. The signs depend on nothing but the seed and the iteration,
 * so a state read back by ParseState goes on with the points it would have had.
 */
#include "tune/spsa.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <unistd.h>

#include "support/system_paths.h"
#include "support/split_mix.h"

namespace zem::tune {

namespace {

// Rounds halves away from zero and then applies the bounds: 12.5 becomes 13, or 12 where max is
// 12.
i32 Clamp(double value, const SpsaParam& param) { return std::clamp(i32(std::lround(value)), param.min, param.max); }

// The shortest text that reads back as the same double.
std::string Exact(double value) {
  char text[40];
  // 17 significant digits tell any two doubles apart, so saving and loading does not shift a
  // value; 0.1 is written as 0.10000000000000001.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Always returns at least one field, even for an empty line, so ParseState may look at f[0]
// unchecked.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

bool ReadReal(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  // The whole text must be used up, and "inf" and "nan", which strtod accepts, are refused.
  return *end == '\0' && errno != ERANGE && std::isfinite(value);
}

bool ReadWhole(const std::string& text, i64 low, i64 high, i64& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(text.c_str(), &end, 10);
  // Both bounds are inclusive. The value has been overwritten even when this returns false.
  return *end == '\0' && errno != ERANGE && value >= low && value <= high;
}

}  // namespace

double GainA(const SpsaState& state, const SpsaParam& param, i32 k) {
  // The + 1 keeps the base at 1 or more from iteration 0 on, even with a stability of 0. A larger
  // stability damps the early steps most.
  return param.a / std::pow(state.schedule.stability + k + 1, state.schedule.alpha);
}

double GainC(const SpsaState& state, const SpsaParam& param, i32 k) {
  // At iteration 0 this is c itself; with a positive gamma it shrinks from there.
  return param.c / std::pow(k + 1, state.schedule.gamma);
}

std::vector<i32> Perturbation(u64 seed, i32 k, std::size_t count) {
  u64 bits = SplitMix64(seed ^ SplitMix64(u64(k)));
  std::vector<i32> delta(count);
  for (std::size_t i = 0; i < count; ++i) {
    // One 64-bit word gives 64 signs, one per bit, so parameter 64 needs a freshly mixed word.
    if (i % 64 == 0 && i > 0) bits = SplitMix64(bits);
    delta[i] = (bits >> (i % 64)) & 1 ? 1 : -1;
  }
  return delta;
}

SpsaPoint PointOf(const SpsaState& state) {
  SpsaPoint point;
  point.iteration = state.iteration;
  point.delta = Perturbation(state.seed, state.iteration, state.params.size());
  for (std::size_t i = 0; i < state.params.size(); ++i) {
    const SpsaParam& param = state.params[i];
    const double ck = GainC(state, param, state.iteration);
    // The unrounded distance is kept in the point because ApplyResult divides by it.
    point.ck.push_back(ck);
    // With theta 10.4, ck 2 and delta 1 the sides play 12 and 8; with delta -1 they swap.
    point.plus.push_back(Clamp(param.theta + ck * point.delta[i], param));
    point.minus.push_back(Clamp(param.theta - ck * point.delta[i], param));
  }
  return point;
}

void ApplyResult(SpsaState& state, const SpsaPoint& point, double result) {
  for (std::size_t i = 0; i < state.params.size(); ++i) {
    SpsaParam& param = state.params[i];
    // A positive result moves each value towards the side that was up, a negative one away from
    // it. With gain 0.5, result 3, ck 2 and delta -1 the step is 0.5 * 3 / 4 * -1 = -0.375.
    const double step = GainA(state, param, point.iteration) * result / (2 * point.ck[i]) * point.delta[i];
    param.theta = std::clamp(param.theta + step, double(param.min), double(param.max));
  }
  state.iteration = point.iteration + 1;
}

std::vector<i32> RoundedTheta(const SpsaState& state) {
  std::vector<i32> values;
  for (const SpsaParam& param : state.params) values.push_back(Clamp(param.theta, param));
  return values;
}

void RunSpsa(SpsaState& state, i32 iterations, const std::function<std::optional<double>(const SpsaPoint&)>& play,
             const std::function<bool(const SpsaState&, const SpsaPoint&, double)>& after) {
  while (state.iteration < iterations) {
    const SpsaPoint point = PointOf(state);
    const std::optional<double> result = play(point);
    // No result leaves the state as it was, whereas a stop by the after function comes when the
    // result is already applied.
    if (!result) return;
    ApplyResult(state, point, *result);
    if (!after(state, point, *result)) return;
  }
}

std::string FormatState(const SpsaState& state) {
  std::string text = "spsa state 1\n";
  text += "seed\t" + std::to_string(state.seed) + "\n";
  text += "iteration\t" + std::to_string(state.iteration) + "\n";
  text += "schedule\t" + Exact(state.schedule.stability) + "\t" + Exact(state.schedule.alpha) + "\t" +
          Exact(state.schedule.gamma) + "\n";
  // The field order must match the indexes f[1] to f[6] in ParseState, and the order of the lines
  // fixes which sign each parameter draws.
  for (const SpsaParam& p : state.params) {
    text += "param\t" + p.name + "\t" + Exact(p.theta) + "\t" + std::to_string(p.min) + "\t" + std::to_string(p.max) +
            "\t" + Exact(p.c) + "\t" + Exact(p.a) + "\n";
  }
  return text;
}

// Returns an empty text on success. After an error the state may be half filled and must not be
// used.
std::string ParseState(const std::string& text, SpsaState& state) {
  state = SpsaState{};
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != "spsa state 1")
    return "not an spsa state file (its first line is not \"spsa state 1\")";
  bool seed = false, iteration = false, schedule = false;
  for (int number = 2; std::getline(in, line); ++number) {
    const std::vector<std::string> f = Fields(line);
    const std::string where = "line " + std::to_string(number) + ": ";
    i64 whole = 0;
    if (f[0] == "seed" && f.size() == 2) {
      char* end = nullptr;
      errno = 0;
      // Read apart from ReadWhole, whose signed range cannot hold the upper half of the u64 seeds.
      state.seed = std::strtoull(f[1].c_str(), &end, 10);
      if (f[1].empty() || *end != '\0' || errno == ERANGE) return where + "bad seed";
      seed = true;
    } else if (f[0] == "iteration" && f.size() == 2) {
      if (!ReadWhole(f[1], 0, 1000000000, whole)) return where + "bad iteration";
      state.iteration = i32(whole);
      iteration = true;
    } else if (f[0] == "schedule" && f.size() == 4) {
      SpsaSchedule& s = state.schedule;
      if (!ReadReal(f[1], s.stability) || !ReadReal(f[2], s.alpha) || !ReadReal(f[3], s.gamma) || s.stability < 0) {
        return where + "bad schedule";
      }
      schedule = true;
    } else if (f[0] == "param" && f.size() == 7) {
      SpsaParam p;
      p.name = f[1];
      i64 low = 0, high = 0;
      // The minimum is read first and then serves as the lower bound for the maximum, so min <=
      // max holds, as std::clamp requires. A c of 0 or less is refused because the step divides by
      // the distance made from it.
      if (p.name.empty() || !ReadReal(f[2], p.theta) || !ReadWhole(f[3], INT32_MIN, INT32_MAX, low) ||
          !ReadWhole(f[4], low, INT32_MAX, high) || !ReadReal(f[5], p.c) || !ReadReal(f[6], p.a) || p.c <= 0) {
        return where + "bad param";
      }
      p.min = i32(low);
      p.max = i32(high);
      state.params.push_back(p);
    } else {
      return where + "unknown line \"" + line + "\"";
    }
  }
  if (!seed || !iteration || !schedule || state.params.empty())
    return "the seed, iteration, schedule or params are missing";
  return {};
}

std::string WriteStateFile(const std::string& path, const SpsaState& state) {
  const std::string temporary = path + ".tmp";
  const std::string text = FormatState(state);
  std::FILE* file = MxOpenFile(temporary, "wb");
  if (file == nullptr) return "cannot write " + temporary + ": " + std::strerror(errno);
  // On the disk before the rename, so that the name never points at a file cut short.
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0 &&
                       ::fsync(::fileno(file)) == 0;
  // A separate statement, so that the file is closed even when writing failed.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) return "cannot write " + temporary + ": " + std::strerror(errno);
  // Up to here the old state file is untouched, so an earlier failure costs only the temporary
  // file.
  if (!MxReplaceFile(temporary, path)) return "cannot replace " + path + ": " + std::strerror(errno);
  return {};
}

}  // namespace zem::tune
