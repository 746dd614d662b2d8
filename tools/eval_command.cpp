// zemtool eval: the evaluation of one position stage by stage, and a speed benchmark over the
// positions of a perft tree.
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
#include "tools/subcommands.h"

namespace zem::tools {

namespace {

// The search's full window.
constexpr i32 FullAlpha = -30000;
constexpr i32 FullBeta = 30000;

int Usage() {
  std::fprintf(stderr,
               "usage:\n"
               "  zemtool eval [FEN]                  every stage of the evaluation, last line \"score N\"\n"
               "  zemtool eval --bench DEPTH [FEN]    evaluations per second over a perft tree\n");
  return 2;
}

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

// Visits every position of the legal-move tree down to `depth` plies below this one,
// evaluating each when `evaluate` is set.
void WalkTree(Position& position, int depth, bool evaluate, BenchCounts& counts) {
  if (evaluate) counts.checksum += Evaluate(position, FullAlpha, FullBeta);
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

double SecondsOfWalk(Position& position, int depth, bool evaluate, BenchCounts& counts) {
  const auto start = std::chrono::steady_clock::now();
  WalkTree(position, depth, evaluate, counts);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The walk is timed twice, without and with evaluation, so that the cost of generating,
// making and taking back the moves can be taken out of the evaluation rate.
int RunBenchmark(Position& position, int depth) {
  BenchCounts walkOnly;
  BenchCounts evaluated;
  const double walkSeconds = SecondsOfWalk(position, depth, false, walkOnly);
  const double totalSeconds = SecondsOfWalk(position, depth, true, evaluated);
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
  int benchDepth = -1;
  if (argc > 0 && std::strcmp(argv[0], "--bench") == 0) {
    char* end = nullptr;
    benchDepth = argc > 1 ? static_cast<int>(std::strtol(argv[1], &end, 10)) : -1;
    if (argc < 2 || end == argv[1] || *end != '\0' || benchDepth < 0 || benchDepth > 8) return Usage();
    argc -= 2;
    argv += 2;
  } else if (argc > 0 && argv[0][0] == '-' && argv[0][1] == '-') {
    return Usage();
  }
  if (!buildTables()) {
    std::fprintf(stderr, "zemtool eval: building the tables failed\n");
    return 1;
  }
  // The position holds its whole history; keep it off the stack.
  auto position = std::make_unique<Position>();
  if (argc > 0) position->loadFen(JoinWords(argc, argv));
  PrepareEvaluation(*position);
  if (benchDepth >= 0) return RunBenchmark(*position, benchDepth);
  PrintBreakdown(*position);
  return 0;
}

}  // namespace zem::tools
