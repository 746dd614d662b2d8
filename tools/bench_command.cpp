// zemtool bench [DEPTH] [--pruning LEVEL] [--knowledge LEVEL] [--evalfile FILE] [--threads N[,N...]]:
// a fixed set of positions searched to a fixed depth, each with a cleared table and no book, so
// that the total node count changes exactly when the search or the evaluation does. The pruning
// level is none, the knowledge medium (the classical evaluation) and the search has one thread
// unless given; with more threads the count varies from run to run, and the time to the depth
// and the nodes per second are the figures that matter. A list of thread counts runs the set once
// per count in the one process and closes with a line per count, so that a series is measured
// under the same conditions.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "board/isaac.h"
#include "board/position.h"
#include "board/position_text.h"
#include "board/tables.h"
#include "search/engine_options.h"
#include "search/main_search.h"
#include "support/stopwatch.h"
#include "support/text_codec.h"
#include "tools/arguments.h"
#include "tools/subcommands.h"

namespace zem::tools {

namespace {

constexpr int DefaultBenchDepth = 8;
constexpr int MaxBenchDepth = 20;
constexpr int MaxThreadCounts = 16;

struct BenchPosition {
  const char* fen;
  const char* moves;  // played from the FEN, space separated
};

constexpr const char* Start = StartFen.data();

// Openings, middle games from real play, endgames, and positions in check.
constexpr BenchPosition BenchPositions[] = {
    {Start, ""},
    {Start, "h2e2 h9g7 h0g2 i9h9 i0h0 b9c7"},
    {Start, "c3c4 g6g5 b0c2 b9c7"},
    {Start, "b2e2 b7e7 h0g2 h9g7"},
    {Start, "g0e2 h9g7 h0g2 i9i8"},
    {"rnbak1br1/4a4/6n2/2p1p3p/p5pc1/1C7/P1c1P1P1P/R1NC2N2/4A4/2BAK1BR1 w - - 0 9", ""},
    {"r1bakab1r/9/2n1c4/pcp6/4p2Cp/PCP1P4/4R3P/2N6/9/2BAKAB1R w - - 5 13", ""},
    {"r1b1kabcr/4a4/2n1c4/2p6/P5p1p/R1P6/2n1P1P1P/2N1B2C1/4AN3/2BAK2CR w - - 11 16", ""},
    {"2bak1b2/4a4/n4r3/C3p3p/9/P1B6/Nr2Pnp1P/1c7/4NR2R/2BAKA3 w - - 5 21", ""},
    {"4kab1r/4a4/2n1bc3/p1p1r4/8p/P1P1p4/R7P/3CB1N2/C3A4/1NBAK4 w - - 2 26", ""},
    {"4kab2/2n1a4/4b1n2/8p/2r1p4/3N2p1P/4P4/C3B1N2/R3A2c1/2B1KA3 w - - 4 31", ""},
    {"r2akr3/4a4/2n1b4/pcC1p4/P5b1p/2P2N3/R3Pn2P/1CN1B4/4A3c/2BK1A1R1 w - - 18 19", ""},
    {"3R1a3/4k4/4b4/1C2N3p/4p4/9/9/9/2rKA4/5A3 w - - 11 46", ""},
    {"3ak1b2/3Ra4/4b4/9/2r2R3/2C1P4/4r1p2/3AB4/4A4/4K4 w - - 25 51", ""},
    {"3aka3/9/9/9/4P4/9/9/9/9/3K1R3 w - - 0 1", ""},
    {"4kaPC1/4a4/9/9/3n5/2B6/9/4B4/3KA4/5A3 w - - 0 61", ""},
    {"2b3R2/5k3/3P5/4c1C2/8p/1p2r4/8P/9/9/3K5 w - - 11 56", ""},
    {"4k4/9/9/9/9/9/9/9/4r4/3AK4 w - - 0 1", ""},
    {"4k4/9/3N5/9/9/9/9/9/9/3K5 b - - 0 1", ""},
    {"4k4/4a4/3ab4/3C1n1P1/5N3/9/9/3n5/9/3AK4 w - - 31 66", ""},
};

std::vector<MxStringW> MoveTexts(const char* moves) {
  std::vector<MxStringW> texts;
  std::string text(moves);
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) texts.push_back(MxStringW::FromAscii(text.substr(start, end - start).c_str()));
    start = end + 1;
  }
  return texts;
}

std::string BenchUsage() {
  return "usage: zemtool bench [DEPTH] [--pruning none|small|medium|large] [--knowledge none|small|medium|large]\n"
         "                     [--evalfile FILE] [--threads N[,N...]]\n"
         "  (DEPTH 1.." +
         std::to_string(MaxBenchDepth) + ", default " + std::to_string(DefaultBenchDepth) +
         "; pruning none and knowledge medium by default; the network of\n"
         "  knowledge large from FILE, else the built-in one; N 1.." +
         std::to_string(HardwareThreads()) +
         ", default 1, a comma list for a\n"
         "  series; at most " +
         std::to_string(MaxThreadCounts) + " counts)\n";
}

int Refuse(const std::string& problem) { return RefuseArguments("bench", problem, BenchUsage()); }

// "1,2,4" into counts, each within 1..the hardware's threads; else the problem.
std::string ReadThreadCounts(const char* text, std::vector<int>& counts) {
  counts.clear();
  const std::string list = text;
  for (std::size_t start = 0;;) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    if (static_cast<int>(counts.size()) == MaxThreadCounts) {
      return "--threads takes at most " + std::to_string(MaxThreadCounts) + " counts";
    }
    int count = 0;
    if (std::string problem =
            ReadNumber("--threads", list.substr(start, comma - start).c_str(), 1, HardwareThreads(), count);
        !problem.empty()) {
      return problem;
    }
    counts.push_back(count);
    if (comma == list.size()) return {};
    start = comma + 1;
  }
}

struct BenchTotals {
  u64 nodes = 0;
  i64 ms = 0;
};

u64 NodesPerSecond(const BenchTotals& totals) {
  return totals.ms > 0 ? totals.nodes * 1000 / static_cast<u64>(totals.ms) : totals.nodes * 1000;
}

// Every bench position from an empty table, each one's answer and nodes printed.
BenchTotals SearchBenchPositions(MainSearch& search) {
  BenchTotals totals;
  MxStopwatch clock;
  int index = 0;
  for (const BenchPosition& p : BenchPositions) {
    SetPosition(search.thread.position, MxStringW::FromAscii(p.fen), MoveTexts(p.moves));
    // Every position starts from an empty table and without the opening margin.
    search.shared.hashTable.ClearHashTable();
    ++search.shared.gameNumber;
    search.shared.hashTable.seeded = false;
    Move best = NoMove;
    RunSearch(search, &best);
    const u64 nodes = SearchedNodes(search);
    totals.nodes += nodes;
    std::printf("position %2d  bestmove %s  nodes %llu\n", ++index, moveToText(best).c_str(),
                static_cast<unsigned long long>(nodes));
  }
  totals.ms = clock.ElapsedMs();
  return totals;
}

}  // namespace

int RunBench(int argc, char** argv) {
  int depth = DefaultBenchDepth;
  int pruningLevel = PruningNone;
  int knowledgeLevel = KnowledgeMedium;
  const char* evalFile = nullptr;
  std::vector<int> threadCounts = {1};
  bool depthGiven = false;
  if (AsksForHelp(argc, argv)) return PrintHelp(BenchUsage());
  for (int i = 0; i < argc; ++i) {
    const std::string word = argv[i];
    const bool takesValue = word == "--pruning" || word == "--knowledge" || word == "--evalfile" || word == "--threads";
    if (takesValue && i + 1 == argc) return Refuse(MissingValue(word));
    std::string problem;
    if (word == "--pruning") {
      problem = ReadLevel(word, PruningLevelNames, argv[++i], pruningLevel);
    } else if (word == "--knowledge") {
      problem = ReadLevel(word, KnowledgeLevelNames, argv[++i], knowledgeLevel);
    } else if (word == "--evalfile") {
      evalFile = argv[++i];
    } else if (word == "--threads") {
      problem = ReadThreadCounts(argv[++i], threadCounts);
    } else if (word.rfind("--", 0) == 0) {
      problem = UnknownArgument(word);
    } else if (depthGiven) {
      problem = "DEPTH given twice";
    } else {
      problem = ReadNumber("DEPTH", argv[i], 1, MaxBenchDepth, depth);
      depthGiven = true;
    }
    if (!problem.empty()) return Refuse(problem);
  }

  processRandomPair().seedZero();
  if (!buildTables()) return 1;
  auto search = std::make_unique<MainSearch>();
  search->shared.hashTable.ResizeHashTable(HashTable::DefaultLog2Bytes);
  SetBookUse(*search, false);
  SetPruningLevel(*search, pruningLevel);
  SetKnowledgeLevel(*search, knowledgeLevel);
  if (evalFile != nullptr) {
    if (const std::optional<NetworkRefusal> refused = SetNetworkFile(*search, FromCodePage(evalFile, Utf8CodePage))) {
      std::fprintf(stderr, "zemtool bench: %s\n", refused->Text().c_str());
      return 1;
    }
  }
  if (const std::string notice = KnowledgeNotice(search->shared); !notice.empty()) {
    std::fprintf(stderr, "zemtool bench: %s\n", notice.c_str());
  }
  search->shared.limits.mode = ModeDepth;
  search->shared.limits.depthLimit = depth;

  std::vector<BenchTotals> series;
  for (const int threads : threadCounts) {
    SetSearchThreads(*search, threads);
    if (threadCounts.size() > 1) std::printf("threads %d\n", threads);
    series.push_back(SearchBenchPositions(*search));
  }
  std::printf("depth %d  positions %zu\n", depth, std::size(BenchPositions));
  std::printf("pruning %s\n", MxStringW(PruningLevelName(pruningLevel)).ToUtf8().c_str());
  std::printf("knowledge %s\n", MxStringW(KnowledgeLevelName(knowledgeLevel)).ToUtf8().c_str());
  if (threadCounts.size() == 1) {
    const BenchTotals& totals = series.front();
    std::printf("threads %d\n", threadCounts.front());
    std::printf("nodes %llu\n", static_cast<unsigned long long>(totals.nodes));
    std::printf("time %lld ms\n", static_cast<long long>(totals.ms));
    std::printf("nps %llu\n", static_cast<unsigned long long>(NodesPerSecond(totals)));
    return 0;
  }
  // The series against its first count: nodes per second and time to the depth as ratios.
  const BenchTotals& first = series.front();
  for (std::size_t k = 0; k < series.size(); ++k) {
    const BenchTotals& totals = series[k];
    const double speed = NodesPerSecond(first) > 0
                             ? static_cast<double>(NodesPerSecond(totals)) / static_cast<double>(NodesPerSecond(first))
                             : 0.0;
    const double faster = totals.ms > 0 ? static_cast<double>(first.ms) / static_cast<double>(totals.ms) : 0.0;
    std::printf("series threads %d  nodes %llu  time %lld ms  nps %llu  nps x%.2f  time to depth x%.2f\n",
                threadCounts[k], static_cast<unsigned long long>(totals.nodes), static_cast<long long>(totals.ms),
                static_cast<unsigned long long>(NodesPerSecond(totals)), speed, faster);
  }
  return 0;
}

}  // namespace zem::tools
