// zemtool perft [--divide] [--evasions] DEPTH [FEN]: leaf counts of the legal move tree.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/perft.h"
#include "board/position.h"
#include "board/tables.h"
#include "tools/arguments.h"
#include "tools/subcommands.h"

namespace zem::tools {

namespace {

// Counts the leaves of the legal move tree to a given depth, as one total or split by root move,
// and prints the time and speed. Options come first, then DEPTH, then the words of the FEN. The
// counting goes through the countBelow lambda, which picks the plain perft or the one that also
// checks the evasions, and works on one shared position.
constexpr int MaxPerftDepth = 12;

const std::string PerftUsage = "usage: zemtool perft [--divide] [--evasions] DEPTH [FEN]   (DEPTH 0.." +
                               std::to_string(MaxPerftDepth) + ", FEN the start position unless given)\n";

int Refuse(const std::string& problem) { return RefuseArguments("perft", problem, PerftUsage); }

}  // namespace

int RunPerft(int argc, char** argv) {
  if (AsksForHelp(argc, argv)) return PrintHelp(PerftUsage);
  bool divide = false;
  bool evasions = false;
  int i = 0;
  // Stops at the first word without two leading dashes, which must be DEPTH; later words all
  // belong to the FEN.
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    if (std::strcmp(argv[i], "--divide") == 0) {
      divide = true;
    } else if (std::strcmp(argv[i], "--evasions") == 0) {
      evasions = true;
    } else {
      return Refuse(UnknownArgument(argv[i]));
    }
  }
  if (i >= argc) return Refuse("give a DEPTH");
  int depth = 0;
  if (std::string problem = ReadNumber("DEPTH", argv[i], 0, MaxPerftDepth, depth); !problem.empty()) {
    return Refuse(problem);
  }
  std::string fen;
  for (++i; i < argc; ++i) {
    if (!fen.empty()) fen += ' ';
    fen += argv[i];
  }

  buildTables();
  // Being static keeps the large object off the stack, and being local means it is constructed
  // here, after the tables are built.
  static Position pos;
  if (!fen.empty()) pos.loadFen(fen);

  const auto start = std::chrono::steady_clock::now();
  u64 total = 0;
  auto countBelow = [&](int d) -> u64 {
    if (!evasions) return perft(pos, d);
    EvasionCheckedPerft r = perftCheckingEvasions(pos, d);
    // A mismatch ends the whole process from inside the lambda, so no total is printed for a count
    // that cannot be relied on.
    if (!r.evasionsAgree) {
      std::printf("evasions differ from the legal moves in %s\n", r.mismatchFen.c_str());
      std::exit(1);
    }
    return r.nodes;
  };
  // Depth 0 has no root moves to divide and would pass -1 on below, so it takes the plain branch.
  if (divide && depth > 0) {
    Move moves[MaxMoveEntries];
    const int count = generateLegalMoves(pos, moves);
    if (evasions) countBelow(0);  // the root itself may be in check
    for (int k = 0; k < count; ++k) {
      pos.makeMove(moves[k]);
      // The root move uses up one ply: DEPTH 3 counts two plies below each move, and the sum is
      // the same total as without --divide.
      const u64 n = countBelow(static_cast<int>(depth) - 1);
      pos.unmakeMove();
      std::printf("%s %llu\n", moveToText(moves[k]).c_str(), static_cast<unsigned long long>(n));
      total += n;
    }
  } else {
    total = countBelow(static_cast<int>(depth));
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  const double seconds = std::chrono::duration<double>(elapsed).count();
  // Uses the fractional seconds, because a run of 0.9 ms shows as 0 whole milliseconds.
  const unsigned long long nps = seconds > 0 ? static_cast<unsigned long long>(total / seconds) : 0;
  std::printf("time %lld ms, %llu nodes per second\n", ms, nps);
  std::printf("total %llu\n", static_cast<unsigned long long>(total));
  std::fflush(stdout);
  return 0;
}

}  // namespace zem::tools
