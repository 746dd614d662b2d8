// zemtool eval: the evaluation of one position stage by stage, and a speed benchmark over the
// positions of a perft tree; with a network file, the network's score instead.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "board/movegen.h"
#include "board/position.h"
#include "board/tables.h"
#include "eval/eval_report.h"
#include "eval/evaluate.h"
#include "eval/nnue/evaluate_network.h"
#include "eval/nnue/network.h"
#include "tools/arguments.h"
#include "tools/subcommands.h"

namespace zem::tools {

namespace {

// The search's full window.
constexpr i32 FullAlpha = -30000;
constexpr i32 FullBeta = 30000;

constexpr int MaxEvalBenchDepth = 8;

const std::string EvalUsage =
    "usage:\n"
    "  zemtool eval [FEN]                  every stage of the evaluation, last line \"score N\"\n"
    "  zemtool eval --bench DEPTH [FEN]    evaluations per second over a perft tree (DEPTH 0.." +
    std::to_string(MaxEvalBenchDepth) +
    ")\n"
    "  zemtool eval --evalfile FILE [FEN]  the network's score, one line \"nnue N\"\n"
    "  zemtool eval --evalfile FILE --bench DEPTH [FEN]\n"
    "                                      the same benchmark with the network\n"
    "FEN is the start position unless given.\n";

int Refuse(const std::string& problem) { return RefuseArguments("eval", problem, EvalUsage); }

std::string JoinWords(int argc, char** argv) {
  std::string text;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) text += ' ';
    text += argv[i];
  }
  return text;
}

void PrintBreakdown(const Position& position) {
  for (const std::string& line : EvaluationReport(position)) std::printf("%s\n", line.c_str());
}

struct BenchCounts {
  u64 evaluations = 0;
  i64 checksum = 0;  // keeps the evaluations from being optimised away
};

// The evaluation the benchmark measures: the classical one, or a network with the sums kept
// per ply as a search keeps them.
struct BenchEvaluator {
  const nnue::Network* network = nullptr;
  std::unique_ptr<nnue::AccumulatorStack> stack;

  i32 operator()(const Position& position) const {
    return network != nullptr ? nnue::EvaluateNetwork(*network, position, *stack)
                              : Evaluate(position, FullAlpha, FullBeta);
  }
};

// Visits every position of the legal-move tree down to `depth` plies below this one,
// evaluating each when `evaluate` is set.
void WalkTree(Position& position, int depth, const BenchEvaluator* evaluate, BenchCounts& counts) {
  if (evaluate != nullptr) counts.checksum += (*evaluate)(position);
  ++counts.evaluations;
  if (depth == 0) return;
  MoveEntry moves[MaxMoveEntries];
  int count = generateCaptures(position, moves);
  count += generateQuietMoves(position, moves + count);
  for (int i = 0; i < count; ++i) {
    if (!position.makeMove(moves[i].move)) continue;
    WalkTree(position, depth - 1, evaluate, counts);
    position.unmakeMove();
  }
}

double SecondsOfWalk(Position& position, int depth, const BenchEvaluator* evaluate, BenchCounts& counts) {
  const auto start = std::chrono::steady_clock::now();
  WalkTree(position, depth, evaluate, counts);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The walk is timed twice, without and with evaluation, so that the cost of generating,
// making and taking back the moves can be taken out of the evaluation rate.
int RunBenchmark(Position& position, int depth, const BenchEvaluator& evaluator) {
  BenchCounts walkOnly;
  BenchCounts evaluated;
  const double walkSeconds = SecondsOfWalk(position, depth, nullptr, walkOnly);
  const double totalSeconds = SecondsOfWalk(position, depth, &evaluator, evaluated);
  const double evalSeconds = totalSeconds - walkSeconds;
  const double count = static_cast<double>(evaluated.evaluations);
  std::printf("depth %d\n", depth);
  std::printf("evaluations %llu\n", static_cast<unsigned long long>(evaluated.evaluations));
  std::printf("checksum %lld\n", static_cast<long long>(evaluated.checksum));
  std::printf("walk seconds %.3f\n", walkSeconds);
  std::printf("walk and evaluation seconds %.3f\n", totalSeconds);
  std::printf("nodes/second with evaluation %.0f\n", totalSeconds > 0 ? count / totalSeconds : 0.0);
  std::printf("evals/second %.0f\n", evalSeconds > 0 ? count / evalSeconds : 0.0);
  return 0;
}

}  // namespace

int RunEval(int argc, char** argv) {
  if (AsksForHelp(argc, argv)) return PrintHelp(EvalUsage);
  int benchDepth = -1;
  const char* evalFile = nullptr;
  while (argc > 0 && argv[0][0] == '-' && argv[0][1] == '-') {
    const bool bench = std::strcmp(argv[0], "--bench") == 0;
    if (!bench && std::strcmp(argv[0], "--evalfile") != 0) return Refuse(UnknownArgument(argv[0]));
    if (argc < 2) return Refuse(MissingValue(argv[0]));
    if (bench) {
      if (std::string problem = ReadNumber("--bench", argv[1], 0, MaxEvalBenchDepth, benchDepth); !problem.empty()) {
        return Refuse(problem);
      }
    } else {
      evalFile = argv[1];
    }
    argc -= 2;
    argv += 2;
  }
  if (!buildTables()) {
    std::fprintf(stderr, "zemtool eval: building the tables failed\n");
    return 1;
  }
  // The position holds its whole history; keep it off the stack.
  auto position = std::make_unique<Position>();
  if (argc > 0) position->loadFen(JoinWords(argc, argv));
  PrepareEvaluation(*position);
  BenchEvaluator evaluator;
  nnue::NetworkLoad load;
  if (evalFile != nullptr) {
    load = nnue::ReadNetworkFile(evalFile);
    if (load.network == nullptr) {
      std::fprintf(stderr, "zemtool eval: network file refused: %s\n", load.error.c_str());
      return 1;
    }
    evaluator.network = load.network.get();
    evaluator.stack = std::make_unique<nnue::AccumulatorStack>();
  }
  if (benchDepth >= 0) return RunBenchmark(*position, benchDepth, evaluator);
  if (evaluator.network != nullptr) {
    std::printf("nnue %d\n", nnue::EvaluateNetworkFresh(*evaluator.network, *position, nnue::BestKernel()));
    return 0;
  }
  PrintBreakdown(*position);
  return 0;
}

}  // namespace zem::tools
