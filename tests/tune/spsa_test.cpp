// The SPSA rule on results made up from a known objective, and its state file.
#include "tune/spsa.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "tests/book/temp_dir.h"
#include "support/read_file.h"

namespace zem::tune {
namespace {

// Two numbers of different ranges, far from the optimum of the objective below.
SpsaState Start(u64 seed) {
  SpsaState state;
  state.seed = seed;
  state.schedule.stability = 20;
  state.params = {{"x", 10, 0, 100, 4, 2000}, {"y", 190, 0, 400, 8, 8000}};
  return state;
}

constexpr double Optimum[] = {37, 250};
constexpr double Scale[] = {100, 200};

// Noise-free games: the side nearer the optimum (a quadratic bowl) scores, in proportion.
std::optional<double> Quadratic(const SpsaPoint& point) {
  auto objective = [](const std::vector<i32>& v) {
    double sum = 0;
    for (std::size_t i = 0; i < v.size(); ++i) sum -= std::pow((v[i] - Optimum[i]) / Scale[i], 2);
    return sum;
  };
  return std::clamp(objective(point.plus) - objective(point.minus), -1.0, 1.0);
}

bool Continue(const SpsaState&, const SpsaPoint&, double) { return true; }

TEST(Spsa, NoiseFreeResultsOfAQuadraticLeadToItsOptimum) {
  for (const u64 seed : {1u, 2u, 99u}) {
    SpsaState state = Start(seed);
    RunSpsa(state, 400, Quadratic, Continue);
    EXPECT_EQ(state.iteration, 400);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_NEAR(state.params[i].theta, Optimum[i], 2.0) << "seed " << seed << " param " << state.params[i].name;
    }
  }
}

// The rule itself on one point: both sides at theta +- c_k, within range, and the step
// a_k * result / (2 c_k) * delta.
TEST(Spsa, OneIterationPerturbsAndStepsByTheGains) {
  SpsaState state = Start(5);
  state.params[0].theta = 99;  // the plus or minus side is cut at the maximum
  state.iteration = 3;
  const SpsaPoint point = PointOf(state);
  ASSERT_EQ(point.delta.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const SpsaParam& p = state.params[i];
    const double ck = p.c / std::pow(4, state.schedule.gamma);
    EXPECT_DOUBLE_EQ(point.ck[i], ck);
    EXPECT_TRUE(point.delta[i] == 1 || point.delta[i] == -1);
    EXPECT_EQ(point.plus[i], std::clamp(i32(std::lround(p.theta + ck * point.delta[i])), p.min, p.max));
    EXPECT_EQ(point.minus[i], std::clamp(i32(std::lround(p.theta - ck * point.delta[i])), p.min, p.max));
  }
  EXPECT_TRUE(point.plus[0] <= 100 && point.minus[0] <= 100);
  SpsaState after = state;
  ApplyResult(after, point, 0.5);
  EXPECT_EQ(after.iteration, 4);
  const double ak = state.params[1].a / std::pow(state.schedule.stability + 4, state.schedule.alpha);
  EXPECT_DOUBLE_EQ(after.params[1].theta, state.params[1].theta + ak * 0.5 / (2 * point.ck[1]) * point.delta[1]);
  // A step beyond the range stops at its end.
  SpsaState far = state;
  ApplyResult(far, point, point.delta[0] > 0 ? 1.0 : -1.0);
  EXPECT_EQ(far.params[0].theta, 100);
}

TEST(Spsa, TheSignsDependOnTheSeedAndIterationOnly) {
  EXPECT_EQ(Perturbation(7, 12, 70), Perturbation(7, 12, 70));
  EXPECT_NE(Perturbation(7, 12, 70), Perturbation(7, 13, 70));
  EXPECT_NE(Perturbation(7, 12, 70), Perturbation(8, 12, 70));
  // Both signs come up about equally for each parameter over many iterations.
  int plus[3] = {0, 0, 0};
  for (i32 k = 0; k < 1000; ++k) {
    const std::vector<i32> delta = Perturbation(3, k, 3);
    for (int i = 0; i < 3; ++i) plus[i] += delta[i] > 0;
  }
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(plus[i], 500, 60) << i;
}

TEST(Spsa, TheStateFileReadsBackExactly) {
  SpsaState state = Start(123456789012345ULL);
  RunSpsa(state, 7, Quadratic, Continue);
  SpsaState read;
  ASSERT_EQ(ParseState(FormatState(state), read), "");
  EXPECT_EQ(FormatState(read), FormatState(state));
  EXPECT_EQ(read.seed, state.seed);
  EXPECT_EQ(read.iteration, 7);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(read.params[i].theta, state.params[i].theta);
}

TEST(Spsa, AStateFileThatIsWrongIsRefusedWithWhy) {
  const std::string good = FormatState(Start(1));
  struct Case {
    std::string text;
    std::string problem;
  };
  const Case cases[] = {
      {"", "not an spsa state file"},
      {"spsa state 2\n", "not an spsa state file"},
      {"spsa state 1\nseed\t1\nschedule\t0\t0.6\t0.1\nparam\tx\t1\t0\t9\t1\t1\n", "missing"},
      {good + "param\tz\t1\t5\t2\t1\t1\n", "bad param"},  // max below min
      {good + "param\tz\tnan\t0\t2\t1\t1\n", "bad param"},
      {good + "param\tz\t1\t0\t2\t0\t1\n", "bad param"},  // no perturbation
      {good + "iteration\t-1\n", "bad iteration"},
      {good + "colour\tred\n", "unknown line"},
  };
  for (const Case& c : cases) {
    SpsaState state;
    const std::string problem = ParseState(c.text, state);
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << " gave " << problem;
  }
}

// A run stopped, saved and read back goes on exactly as an unbroken run.
TEST(Spsa, AResumedRunEqualsAnUnbrokenOne) {
  SpsaState whole = Start(42);
  RunSpsa(whole, 60, Quadratic, Continue);

  zem::testing::TempDir dir;
  const std::string path = dir.file("run.state");
  SpsaState first = Start(42);
  int seen = 0;
  // Stopped by the games after 23 iterations, as an interrupt stops it: the state is the last one saved.
  RunSpsa(
      first, 60, [&](const SpsaPoint& point) { return point.iteration == 23 ? std::nullopt : Quadratic(point); },
      [&](const SpsaState& now, const SpsaPoint&, double) {
        ++seen;
        return WriteStateFile(path, now).empty();
      });
  EXPECT_EQ(seen, 23);
  std::string text;
  ASSERT_TRUE(ReadFile(path, text));
  SpsaState resumed;
  ASSERT_EQ(ParseState(text, resumed), "");
  EXPECT_EQ(resumed.iteration, 23);
  RunSpsa(resumed, 60, Quadratic, Continue);
  EXPECT_EQ(FormatState(resumed), FormatState(whole));
}

TEST(Spsa, AStateFileThatCannotBeWrittenSaysWhy) {
  zem::testing::TempDir dir;
  const std::string path = dir.file("no/such/run.state");
  const std::string problem = WriteStateFile(path, Start(1));
  EXPECT_NE(problem.find("cannot write " + path + ".tmp"), std::string::npos) << problem;
}

}  // namespace
}  // namespace zem::tune
