// The effect of every UCI option through the real binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/uci_mode_session.h"

namespace zem::e2e {
namespace {

using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// The closing figures of a search ("info nodes ... time T"), before its bestmove.
InfoLine Figures(const Lines& lines) {
  if (lines.size() < 2) return InfoLine{};
  return ParseInfo(lines[lines.size() - 2]).value_or(InfoLine{});
}

long long SearchNodes(EngineProcess& engine, const std::string& go) {
  engine.Send(go);
  const auto lines = ReadUciSearch(engine);
  return lines ? Figures(*lines).nodes : -1;
}

// A bigger table fills more slowly: after the same fixed-node search, hashfull falls with size.
TEST(UciModeOptionsTest, HashSizesSetTheTableSize) {
  std::vector<long long> full;
  for (const char* mb : {"16", "64", "256"}) {
    auto engine = StartedUciEngine();
    ASSERT_NE(engine, nullptr);
    engine->Send(std::string("setoption name Hash value ") + mb);
    engine->Send(std::string("position fen ") + Middlegame);
    engine->Send("go nodes 400000");
    const auto lines = ReadUciSearch(*engine);
    ASSERT_TRUE(lines.has_value()) << mb;
    full.push_back(Figures(*lines).hashfull);
  }
  ASSERT_EQ(full.size(), 3u);
  EXPECT_GT(full[0], 2 * full[1]) << full[0] << " " << full[1];
  EXPECT_GT(full[1], 2 * full[2]) << full[1] << " " << full[2];
  EXPECT_GT(full[2], 0);
}

// A cleared table makes the next search repeat the first exactly; a kept one helps it.
TEST(UciModeOptionsTest, ClearHashAndUcinewgameEmptyTheTable) {
  for (const char* clear : {"setoption name Clear Hash", "ucinewgame"}) {
    auto engine = StartedUciEngine();
    ASSERT_NE(engine, nullptr);
    engine->Send(std::string("position fen ") + Middlegame);
    const long long first = SearchNodes(*engine, "go depth 7");
    const long long kept = SearchNodes(*engine, "go depth 7");
    engine->Send(clear);
    const long long cleared = SearchNodes(*engine, "go depth 7");
    EXPECT_GT(first, 0);
    EXPECT_LT(kept, first) << clear;
    EXPECT_EQ(cleared, first) << clear;
  }
}

// The option reaches the search: each level searches a fixed depth with a node count of its
// own, and every selective level with fewer nodes than the full-width search.
TEST(UciModeOptionsTest, PruningSetsTheSearchsSelectivity) {
  std::vector<long long> nodes;
  for (const char* level : {"none", "small", "Medium", "LARGE"}) {
    auto engine = StartedUciEngine();
    ASSERT_NE(engine, nullptr);
    engine->Send(std::string("setoption name Pruning value ") + level);
    engine->Send(std::string("position fen ") + Middlegame);
    nodes.push_back(SearchNodes(*engine, "go depth 8"));
  }
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    EXPECT_LT(nodes[i], nodes[0]) << i;
    EXPECT_NE(nodes[i], nodes[i - 1]) << i;
  }
}

TEST(UciModeOptionsTest, MultiPvSetsTheLinesPerIteration) {
  for (const int lines : {1, 2, 5}) {
    auto engine = StartedUciEngine();
    ASSERT_NE(engine, nullptr);
    engine->Send("setoption name MultiPV value " + std::to_string(lines));
    engine->Send(std::string("position fen ") + Middlegame);
    engine->Send("go depth 3");
    const auto reply = ReadUciSearch(*engine);
    ASSERT_TRUE(reply.has_value());
    long long most = 0;
    for (const InfoLine& info : DepthLines(*reply)) most = std::max(most, info.multipv);
    EXPECT_EQ(most, lines);
  }
}

// The book answers at once with "info string" lines; without it (or with a missing file, or with
// several lines wanted) the engine searches.
TEST(UciModeOptionsTest, OwnBookAndBookFileChooseTheBook) {
  struct Case {
    const char* name;
    Lines options;
    bool fromBook;
  };
  const Case cases[] = {
      {"default", {}, true},
      {"OwnBook false", {"setoption name OwnBook value false"}, false},
      {"OwnBook true", {"setoption name OwnBook value false", "setoption name ownbook value TRUE"}, true},
      {"missing file", {"setoption name BookFile value /nonexistent/none.DAT"}, false},
      {"MultiPV 2", {"setoption name MultiPV value 2"}, false},
  };
  for (const Case& c : cases) {
    auto engine = StartedUciEngine(true);
    ASSERT_NE(engine, nullptr);
    for (const std::string& option : c.options) engine->Send(option);
    engine->Send("position startpos");
    engine->Send("go depth 3");
    const auto lines = ReadUciSearch(*engine);
    ASSERT_TRUE(lines.has_value()) << c.name;
    bool bookLines = false;
    for (const std::string& line : *lines) bookLines |= HasPrefix(line, "info string book move ");
    EXPECT_EQ(bookLines, c.fromBook) << c.name;
    EXPECT_EQ(DepthLines(*lines).empty(), c.fromBook) << c.name;
    EXPECT_TRUE(Referee().IsLegal(BestMoveOf(lines->back()).move)) << c.name;
  }
}

TEST(UciModeOptionsTest, BookFileNamesTheBookAndIsAnnounced) {
  const std::string book = BuildBookPath();
  auto engine = StartedUciEngine(true);
  ASSERT_NE(engine, nullptr);
  engine->Send("setoption name BookFile value /nonexistent/none.DAT");
  engine->Send("setoption name BookFile value " + book);
  engine->Send("position startpos");
  engine->Send("go depth 3");
  const auto lines = ReadUciSearch(*engine);
  ASSERT_TRUE(lines.has_value());
  // A file that cannot be read is taken, and the engine says it has no book then.
  ASSERT_GE(lines->size(), 2u);
  EXPECT_EQ(lines->front(), "info string BookFile: no readable file " + EngineSidePath("/nonexistent/none.DAT") +
                                ": no book moves until it can be read");
  EXPECT_TRUE(HasPrefix((*lines)[1], "info string book move ")) << (*lines)[1];
  engine->Send("uci");
  const auto handshake = engine->ReadUntil("uciok");
  ASSERT_TRUE(handshake.has_value());
  EXPECT_EQ(*handshake, UciHandshakeLines(book));
}

// The option reaches the budget: 1900 of a 2000 ms movetime leave 100 ms, 5000 leave 1 ms (the
// arithmetic itself is UciGoPlan's). A search never answers before its budget, which bounds the
// time from below in the search's own figures and through the pipes alike; a loaded machine
// only stretches it, so the bound from above is the budget without the overhead, which tells the
// cases apart with 1900 ms to spare.
TEST(UciModeOptionsTest, MoveOverheadComesOffTheBudget) {
  constexpr int MoveTimeMs = 2000;
  struct Case {
    int overheadMs;
    int budgetMs;
  };
  for (const Case& c : {Case{0, MoveTimeMs}, Case{1900, 100}, Case{5000, 1}}) {
    auto engine = StartedUciEngine();
    ASSERT_NE(engine, nullptr);
    engine->Send("setoption name Move Overhead value " + std::to_string(c.overheadMs));
    engine->Send(std::string("position fen ") + Middlegame);
    ASSERT_TRUE(Synchronise(*engine).has_value());
    const auto start = Clock::now();
    engine->Send("go movetime " + std::to_string(MoveTimeMs));
    const auto lines = ReadUciSearch(*engine);
    const long long elapsed = MsSince(start);
    ASSERT_TRUE(lines.has_value()) << c.overheadMs;
    const auto figures = FinalFigures(*lines);
    ASSERT_TRUE(figures.has_value()) << c.overheadMs << ": " << lines->back();
    EXPECT_GE(figures->time, c.budgetMs) << c.overheadMs;
    EXPECT_GE(elapsed, c.budgetMs) << c.overheadMs;
    if (c.overheadMs > 0) {
      EXPECT_LT(figures->time, MoveTimeMs) << c.overheadMs;
      EXPECT_LT(elapsed, MoveTimeMs) << c.overheadMs;
    }
  }
}

// The options announced with a value show the value set, when "uci" is asked again.
// The deepest iteration a search reported.
long long DeepestIteration(const Lines& lines) {
  long long deepest = 0;
  for (const std::string& line : lines) {
    if (const auto info = ParseInfo(line)) deepest = std::max(deepest, info->depth);
  }
  return deepest;
}

// A level below full strength stops at its depth, whatever the go asks and on a clock too; full
// strength goes as deep as asked.
TEST(UciModeOptionsTest, ALevelsSearchStopsAtItsDepth) {
  struct Case {
    int level;
    const char* go;
    long long deepest;
  };
  const Case cases[] = {
      {3, "go depth 20", StrengthLevelOf(3).depth},
      {5, "go infinite", StrengthLevelOf(5).depth},
      {5, "go wtime 600000 btime 600000", StrengthLevelOf(5).depth},
      {FullStrength, "go depth 7", 7},
  };
  for (const Case& c : cases) {
    auto engine = StartedUciEngine();
    ASSERT_NE(engine, nullptr);
    engine->Send("setoption name Level value " + std::to_string(c.level));
    engine->Send(std::string("position fen ") + Middlegame);
    engine->Send(c.go);
    Lines lines;
    // "go infinite" answers at "stop" only, once its depth is reached.
    if (std::string(c.go) == "go infinite") {
      const auto reached = engine->ReadUntilPrefix("info depth " + std::to_string(c.deepest) + " ");
      ASSERT_TRUE(reached.has_value()) << c.go;
      lines = *reached;
      engine->Send("stop");
    }
    const auto rest = ReadUciSearch(*engine);
    ASSERT_TRUE(rest.has_value()) << c.level << " " << c.go;
    lines.insert(lines.end(), rest->begin(), rest->end());
    EXPECT_EQ(DeepestIteration(lines), c.deepest) << c.level << " " << c.go;
  }
}

// UCI_LimitStrength plays the strongest level whose measured Elo does not pass UCI_Elo, and says
// which; without it the Level option holds.
TEST(UciModeOptionsTest, UciEloPicksALevel) {
  auto engine = StartedUciEngine();
  ASSERT_NE(engine, nullptr);
  const int elo = StrengthLevelElo(4) + 1;
  engine->Send("setoption name UCI_Elo value " + std::to_string(elo));
  EXPECT_EQ(Synchronise(*engine), Lines{}) << "without UCI_LimitStrength";
  engine->Send("setoption name UCI_LimitStrength value true");
  EXPECT_EQ(Synchronise(*engine), Lines{"info string UCI_Elo " + std::to_string(elo) + " plays as level 4 (Elo " +
                                        std::to_string(StrengthLevelElo(4)) + ")"});
  engine->Send(std::string("position fen ") + Middlegame);
  engine->Send("go depth 20");
  auto lines = ReadUciSearch(*engine);
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(DeepestIteration(*lines), StrengthLevelOf(4).depth);
  engine->Send("setoption name UCI_LimitStrength value false");
  engine->Send("go depth 7");
  lines = ReadUciSearch(*engine);
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(DeepestIteration(*lines), 7);
}

TEST(UciModeOptionsTest, TheHandshakeShowsTheValuesInForce) {
  auto engine = StartedUciEngine();
  ASSERT_NE(engine, nullptr);
  for (const char* option : {"setoption name Ponder value true", "setoption name MultiPV value 4",
                             "setoption name Move Overhead value 75", "setoption name UCI_Variant value xiangqi",
                             "setoption name Threads value 1", "setoption name Pruning value SMALL"}) {
    engine->Send(option);
  }
  // As many threads as there are, up to two.
  const int threads = std::min(2, HardwareThreads());
  engine->Send("setoption name Threads value " + std::to_string(threads));
  engine->Send("uci");
  const auto lines = engine->ReadUntil("uciok");
  ASSERT_TRUE(lines.has_value());
  Lines expected = UciHandshakeLines();
  for (std::string& line : expected) {
    if (line == "option name Ponder type check default false") line = "option name Ponder type check default true";
    if (line == "option name MultiPV type spin default 1 min 1 max 64")
      line = "option name MultiPV type spin default 4 min 1 max 64";
    if (line == "option name Move Overhead type spin default 20 min 0 max 5000")
      line = "option name Move Overhead type spin default 75 min 0 max 5000";
    if (line == "option name OwnBook type check default true") line = "option name OwnBook type check default false";
    // The value in force leads the combo's values.
    if (HasPrefix(line, "option name Pruning "))
      line = "option name Pruning type combo default small var small var none var medium var large";
    if (HasPrefix(line, "option name Threads type spin default 1 ")) {
      line.replace(std::string("option name Threads type spin default ").size(), 1, std::to_string(threads));
    }
  }
  EXPECT_EQ(*lines, expected);
}

}  // namespace
}  // namespace zem::e2e
