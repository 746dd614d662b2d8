// Searches in UCI mode through the real binary: the limits of go lines, info and bestmove lines,
// MultiPV, mate searches, searchmoves, and the waiting of ponder and infinite searches.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/uci_mode_session.h"

namespace zem::e2e {
namespace {

using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// Plays the line from the FEN; false when one of its moves is not legal in turn.
bool IsLegalLine(const std::string& fen, const std::vector<std::string>& moves) {
  Referee referee(fen);
  for (const std::string& move : moves) {
    if (!referee.Play(move)) return false;
  }
  return true;
}

TEST(UciModeSearchTest, InfoLinesHaveEveryFieldInOrder) {
  auto engine = StartedUciEngine();
  ASSERT_NE(engine, nullptr);
  engine->Send(std::string("position fen ") + Middlegame);
  engine->Send("go depth 6");
  const auto lines = ReadUciSearch(*engine);
  ASSERT_TRUE(lines.has_value());
  const std::regex depthLine(
      "info depth \\d+ seldepth \\d+ multipv 1 score (cp|mate) -?\\d+( lowerbound| upperbound)? "
      "nodes \\d+ nps \\d+ hashfull \\d+ time \\d+ pv [a-i][0-9][a-i][0-9]( [a-i][0-9][a-i][0-9])*");
  const std::regex figures("info nodes \\d+ nps \\d+ hashfull \\d+ time \\d+");
  for (std::size_t i = 0; i + 2 < lines->size(); ++i) {
    EXPECT_TRUE(std::regex_match((*lines)[i], depthLine)) << (*lines)[i];
  }
  EXPECT_TRUE(std::regex_match((*lines)[lines->size() - 2], figures)) << (*lines)[lines->size() - 2];
  const std::vector<InfoLine> infos = DepthLines(*lines);
  ASSERT_FALSE(infos.empty());
  long long depth = 0;
  long long nodes = 0;
  for (const InfoLine& info : infos) {
    EXPECT_GE(info.depth, depth);
    EXPECT_GE(info.nodes, nodes);
    EXPECT_GE(info.seldepth, info.depth);
    EXPECT_LE(info.hashfull, 1000);
    EXPECT_TRUE(IsLegalLine(Middlegame, info.pv)) << info.pv.front();
    depth = info.depth;
    nodes = info.nodes;
  }
  EXPECT_EQ(infos.back().depth, 6);
  // The answer is the last line's move, pondering on its reply.
  const BestMove best = BestMoveOf(lines->back());
  ASSERT_GE(infos.back().pv.size(), 2u);
  EXPECT_EQ(best.move, infos.back().pv[0]);
  EXPECT_EQ(best.ponder, infos.back().pv[1]);
}

// Each line says something the one before it did not: a depth, a rank, a score, a bound or a
// line of moves; the figures alone are no news. With one line, with ranked lines, on a clock.
TEST(UciModeSearchTest, NoRootLineIsWrittenTwice) {
  struct Case {
    const char* fen;
    int multiPv;
    const char* go;
  };
  const Case cases[] = {
      {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1", 1, "go depth 9"},
      {Middlegame, 1, "go depth 7"},
      {Middlegame2, 1, "go movetime 300"},
      {Middlegame, 3, "go depth 4"},
  };
  for (const Case& c : cases) {
    auto engine = StartedUciEngine();
    ASSERT_NE(engine, nullptr);
    engine->Send("setoption name MultiPV value " + std::to_string(c.multiPv));
    engine->Send(std::string("position fen ") + c.fen);
    engine->Send(c.go);
    const auto lines = ReadUciSearch(*engine);
    ASSERT_TRUE(lines.has_value()) << c.go;
    const std::vector<InfoLine> infos = DepthLines(*lines);
    ASSERT_GE(infos.size(), 2u) << c.go;
    for (std::size_t i = 1; i < infos.size(); ++i) {
      const InfoLine& a = infos[i - 1];
      const InfoLine& b = infos[i];
      EXPECT_FALSE(a.depth == b.depth && a.multipv == b.multipv && a.mate == b.mate && a.score == b.score &&
                   a.lowerbound == b.lowerbound && a.upperbound == b.upperbound && a.pv == b.pv)
          << c.go << " multipv " << c.multiPv << ": line " << i << " repeats depth " << b.depth;
    }
  }
}

// Scores are on the common scale: a rook up is about 900 centipawns.
TEST(UciModeSearchTest, ScoresAreInCentipawnsOfTheCommonScale) {
  auto engine = StartedUciEngine();
  ASSERT_NE(engine, nullptr);
  // Red has an extra rook and nothing is en prise.
  engine->Send("position fen 3akab2/9/4b4/9/9/9/9/4B4/9/R2AKAB2 w - - 0 1");
  engine->Send("go depth 4");
  const auto lines = ReadUciSearch(*engine);
  ASSERT_TRUE(lines.has_value());
  const InfoLine last = DepthLines(*lines).back();
  EXPECT_FALSE(last.mate);
  EXPECT_GT(last.score, 700);
  EXPECT_LT(last.score, 1300);
}

TEST(UciModeSearchTest, GoNodesStopsWithinOnePollInterval) {
  for (const long long limit : {1000LL, 20000LL, 300000LL}) {
    auto engine = StartedUciEngine();
    ASSERT_NE(engine, nullptr);
    engine->Send(std::string("position fen ") + Middlegame);
    engine->Send("go nodes " + std::to_string(limit));
    const auto lines = ReadUciSearch(*engine);
    ASSERT_TRUE(lines.has_value());
    const auto figures = FinalFigures(*lines);
    ASSERT_TRUE(figures.has_value()) << limit;
    // The poll checks every 256 main nodes; the quiescence nodes below them come on top.
    EXPECT_GT(figures->nodes, limit);
    EXPECT_LE(figures->nodes, limit + 4096) << limit;
    EXPECT_TRUE(Referee(Middlegame).IsLegal(BestMoveOf(lines->back()).move)) << lines->back();
  }
}

// A go line answers within its own limit (a lower bound too, where the limit is all it has).
TEST(UciModeSearchTest, TimedGoLinesAnswerWithinTheirLimits) {
  struct Case {
    const char* fen;
    const char* go;
    int atLeastMs;
    int atMostMs;
  };
  // The upper bounds are the hard limits of the clock arithmetic, the overhead of 20 ms taken off.
  const Case cases[] = {
      {Middlegame, "go movetime 300", 280, 280},
      {Middlegame, "go movetime 1", 0, 1},
      // The side to move's clock decides: with the other side's clock it would take at least
      // 4999 ms before its first chance to stop.
      {Middlegame, "go wtime 700 btime 100000", 0, 280},
      {Middlegame2, "go wtime 100000 btime 700", 0, 280},
      {Middlegame, "go wtime 2000 btime 2000 winc 100 binc 100", 0, 990},
      {Middlegame2, "go wtime 3000 btime 3000 movestogo 2", 0, 2580},
      // Every limit applies: the clock ends a search long before its node limit.
      {Middlegame, "go wtime 1000 btime 1000 nodes 5000000000", 0, 490},
      {Middlegame, "go movetime 300 nodes 5000000000 depth 60", 280, 280},
      // A negative clock is an empty one, and so is a missing one beside the opponent's.
      {Middlegame2, "go wtime 1000 btime -10", 0, 1},
      {Middlegame, "go btime 60000 binc 500", 0, 1},
  };
  for (const Case& c : cases) {
    auto engine = StartedUciEngine();
    ASSERT_NE(engine, nullptr);
    engine->Send(std::string("position fen ") + c.fen);
    ASSERT_TRUE(Synchronise(*engine).has_value());
    const auto start = Clock::now();
    engine->Send(c.go);
    const auto lines = ReadUciSearch(*engine);
    const long long elapsed = MsSince(start);
    ASSERT_TRUE(lines.has_value()) << c.go;
    EXPECT_TRUE(Referee(c.fen).IsLegal(BestMoveOf(lines->back()).move)) << c.go;
    EXPECT_GE(elapsed, c.atLeastMs) << c.go;
    EXPECT_LE(elapsed, c.atMostMs + TimingSlackMs) << c.go;
  }
}

struct MateCase {
  const char* fen;
  int moves;  // negative: the side to move is mated in that many
};

// Known mates, checked with another engine: in one, two and three, and one being mated.
constexpr MateCase MateCases[] = {
    {"3k5/9/9/9/9/9/9/9/4R4/4K4 w - - 0 1", 1},
    {"4k4/4a4/9/9/9/9/9/9/R8/R2K5 w - - 0 1", 2},
    {"3k5/4a4/9/9/9/9/9/9/R8/4K4 w - - 0 1", 3},
    {"4k4/9/9/9/9/9/9/9/4R4/R3K4 b - - 0 1", -1},
};

TEST(UciModeSearchTest, GoMateFindsKnownMates) {
  for (const MateCase& c : MateCases) {
    auto engine = StartedUciEngine();
    ASSERT_NE(engine, nullptr);
    engine->Send(std::string("position fen ") + c.fen);
    const int n = c.moves > 0 ? c.moves : -c.moves;
    engine->Send("go mate " + std::to_string(n));
    const auto lines = ReadUciSearch(*engine);
    ASSERT_TRUE(lines.has_value()) << c.fen;
    const InfoLine last = DepthLines(*lines).back();
    EXPECT_TRUE(last.mate) << c.fen;
    EXPECT_EQ(last.score, c.moves) << c.fen;
    EXPECT_TRUE(IsLegalLine(c.fen, last.pv)) << c.fen;
    EXPECT_EQ(BestMoveOf(lines->back()).move, last.pv.front()) << c.fen;
    // The search ends at the mate, long before the depth it could go to.
    EXPECT_LE(last.depth, 2 * n + 1) << c.fen;
  }
}

TEST(UciModeSearchTest, MultiPvRanksDistinctLegalLinesBestFirst) {
  for (const char* fen : {Middlegame, Middlegame2, Endgame}) {
    auto engine = StartedUciEngine();
    ASSERT_NE(engine, nullptr);
    engine->Send("setoption name MultiPV value 3");
    engine->Send(std::string("position fen ") + fen);
    engine->Send("go depth 5");
    const auto lines = ReadUciSearch(*engine);
    ASSERT_TRUE(lines.has_value()) << fen;
    // The last line of each depth and rank is the ranked one.
    std::map<long long, std::map<long long, InfoLine>> ranked;
    for (const InfoLine& info : DepthLines(*lines)) ranked[info.depth][info.multipv] = info;
    ASSERT_EQ(ranked.size(), 5u) << fen;
    for (const auto& [depth, byRank] : ranked) {
      ASSERT_EQ(byRank.size(), 3u) << fen << " depth " << depth;
      std::set<std::string> firstMoves;
      long long previous = 1 << 30;
      for (const auto& [rank, info] : byRank) {
        ASSERT_FALSE(info.pv.empty());
        firstMoves.insert(info.pv.front());
        EXPECT_TRUE(IsLegalLine(fen, info.pv)) << fen << " depth " << depth << " rank " << rank;
        EXPECT_FALSE(info.mate);
        EXPECT_LE(info.score, previous) << fen << " depth " << depth << " rank " << rank;
        previous = info.score;
      }
      EXPECT_EQ(firstMoves.size(), 3u) << fen << " depth " << depth;
    }
    EXPECT_EQ(BestMoveOf(lines->back()).move, ranked[5][1].pv.front()) << fen;
  }
}

// MultiPV 1 searches as UCCI does: the same best move for the same position and depth.
TEST(UciModeSearchTest, MultiPvOneGivesTheUcciBestMove) {
  for (const char* fen : {Middlegame, Middlegame2, Endgame}) {
    auto ucci = StartedEngine();
    ASSERT_NE(ucci, nullptr);
    ucci->Send("setoption usebook false");
    ucci->Send(std::string("position fen ") + fen);
    ucci->Send("go depth 7");
    const auto ucciLines = ReadSearch(*ucci);
    ASSERT_TRUE(ucciLines.has_value());
    auto uci = StartedUciEngine();
    ASSERT_NE(uci, nullptr);
    uci->Send(std::string("position fen ") + fen);
    uci->Send("go depth 7");
    const auto uciLines = ReadUciSearch(*uci);
    ASSERT_TRUE(uciLines.has_value());
    EXPECT_EQ(BestMoveOf(uciLines->back()).move, BestMoveOf(ucciLines->back()).move) << fen;
    // Line for line the same moves.
    std::vector<std::string> ucciMoves;
    for (const std::string& line : *ucciLines) {
      const std::size_t pv = line.find(" pv ");
      if (pv != std::string::npos) ucciMoves.push_back(line.substr(pv + 4));
    }
    std::vector<std::string> uciMoves;
    const std::vector<InfoLine> infos = DepthLines(*uciLines);
    for (const InfoLine& info : infos) {
      // UCCI has no bound words and leaves out the lines that failed their window.
      if (info.lowerbound || info.upperbound) continue;
      std::string text;
      for (const std::string& m : info.pv) text += (text.empty() ? "" : " ") + m;
      uciMoves.push_back(text);
    }
    EXPECT_EQ(uciMoves, ucciMoves) << fen;
  }
}

TEST(UciModeSearchTest, SearchmovesRestrictTheRoot) {
  auto engine = StartedUciEngine();
  ASSERT_NE(engine, nullptr);
  const std::set<std::string> allowed = {"a3a4", "i3i4"};
  engine->Send("setoption name MultiPV value 3");
  engine->Send(std::string("position fen ") + Middlegame);
  engine->Send("go depth 4 searchmoves a3a4 i3i4");
  const auto lines = ReadUciSearch(*engine);
  ASSERT_TRUE(lines.has_value());
  for (const InfoLine& info : DepthLines(*lines)) {
    EXPECT_EQ(allowed.count(info.pv.front()), 1u) << info.pv.front();
    EXPECT_LE(info.multipv, 2);  // two moves make two lines
  }
  EXPECT_EQ(allowed.count(BestMoveOf(lines->back()).move), 1u) << lines->back();

  // One move: it is the answer at once. None legal: every move is searched, and said so.
  engine->Send("setoption name MultiPV value 1");
  engine->Send("go depth 4 searchmoves i3i4");
  const auto single = ReadUciSearch(*engine);
  ASSERT_TRUE(single.has_value());
  EXPECT_EQ(BestMoveOf(single->back()).move, "i3i4");
  engine->Send("go depth 2 searchmoves a0a9 e5e6");
  const auto none = ReadUciSearch(*engine);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->front(), "info string searchmoves: no legal move named, every move is searched");
  EXPECT_TRUE(Referee(Middlegame).IsLegal(BestMoveOf(none->back()).move));
}

// A move that is the only one to play gets a real score: the black king's only step, then b1d1
// mates, where an unsearched answer claimed an even game. Analysis searches it to the depth
// asked, a clock briefly; a single searchmoves move alike.
TEST(UciModeSearchTest, AForcedMoveIsSearchedForItsScore) {
  struct Case {
    const char* fen;
    const char* go;
    long long depth;  // the deepest line's
    bool mated;       // else a score that is no mate
    const char* best;
  };
  const Case cases[] = {
      {"3k5/9/9/9/9/9/9/9/1R7/R3K4 b - - 0 1", "go depth 12", 12, true, "d9d8"},
      {"3k5/9/9/9/9/9/9/9/1R7/R3K4 b - - 0 1", "go wtime 60000 btime 60000", 8, true, "d9d8"},
      {Middlegame, "go depth 7 searchmoves b0c2", 7, false, "b0c2"},
      {Middlegame, "go movetime 60000 searchmoves b0c2", 8, false, "b0c2"},
  };
  for (const Case& c : cases) {
    auto engine = StartedUciEngine();
    ASSERT_NE(engine, nullptr);
    engine->Send(std::string("position fen ") + c.fen);
    engine->Send(c.go);
    const auto lines = ReadUciSearch(*engine);
    ASSERT_TRUE(lines.has_value()) << c.go;
    const std::vector<InfoLine> infos = DepthLines(*lines);
    ASSERT_FALSE(infos.empty()) << c.go;
    EXPECT_EQ(infos.front().depth, 1) << c.go;
    EXPECT_EQ(infos.back().depth, c.depth) << c.go;
    EXPECT_EQ(infos.back().mate, c.mated) << c.go;
    if (c.mated) {
      EXPECT_EQ(infos.back().score, -1) << c.go;
    }
    EXPECT_EQ(BestMoveOf(lines->back()).move, c.best) << c.go;
  }
}

// The only move that is not mated at once is searched on until the mate behind it shows, with
// every evaluation, where a shallow selective search saw only a bad position.
TEST(UciModeSearchTest, TheOnlyMoveThatIsNotMatedAtOnceIsSearchedOn) {
  for (const char* knowledge : {"none", "small", "medium", "large"}) {
    for (const char* go : {"go depth 7", "go wtime 60000 btime 60000"}) {
      const std::string context = std::string(knowledge) + ", " + go;
      auto engine = StartedUciEngine();
      ASSERT_NE(engine, nullptr);
      engine->Send(std::string("setoption name Knowledge value ") + knowledge);
      engine->Send("position fen 3a1k3/4a4/9/9/5R2P/2B6/9/9/9/4KA3 b - - 0 1");
      engine->Send(go);
      const auto lines = ReadUciSearch(*engine);
      ASSERT_TRUE(lines.has_value()) << context;
      const std::vector<InfoLine> infos = DepthLines(*lines);
      ASSERT_FALSE(infos.empty()) << context;
      if (std::string(go) == "go depth 7") {
        EXPECT_EQ(infos.back().depth, 7) << context;
      }
      EXPECT_TRUE(infos.back().mate) << context;
      EXPECT_EQ(infos.back().score, -1) << context;
      EXPECT_EQ(BestMoveOf(lines->back()).move, "f9e9") << context;
    }
  }
}

TEST(UciModeSearchTest, NoLegalMoveAnswersBestmoveNone) {
  for (const char* go : {"go depth 3", "go wtime 1000 btime 1000", "go nodes 100"}) {
    auto engine = StartedUciEngine();
    ASSERT_NE(engine, nullptr);
    engine->Send("position fen 5k3/3rr4/9/9/9/9/9/9/9/4K4 w - - 0 1");
    engine->Send(go);
    EXPECT_EQ(ReadUciSearch(*engine), Lines{"bestmove (none)"}) << go;
  }
}

// Positions whose answer needs no search still wait for "stop" in an infinite search.
TEST(UciModeSearchTest, InfiniteSearchesAnswerOnlyAfterStop) {
  struct Case {
    const char* name;
    std::string position;
    bool ownBook;
    std::string answer;
  };
  const Case cases[] = {
      {"searched", std::string("position fen ") + Middlegame, false, ""},
      {"mate in one", "position fen 3k5/9/9/9/9/9/9/9/4R4/4K4 w - - 0 1", false, "bestmove e1d1"},
      // Searched like any other: the reply that mates is the move to ponder on.
      {"single move", "position fen 5k3/3r1r3/9/9/9/9/9/9/9/4K4 w - - 0 1", false, "bestmove e0e1 ponder f8e8"},
      {"mated", "position fen 5k3/3rr4/9/9/9/9/9/9/9/4K4 w - - 0 1", false, "bestmove (none)"},
      {"book move", "position startpos", true, ""},
  };
  for (const Case& c : cases) {
    auto engine = StartedUciEngine(c.ownBook);
    ASSERT_NE(engine, nullptr);
    engine->Send(c.position);
    engine->Send("go infinite");
    // The engine is alive and answers, but no bestmove comes.
    const auto before = engine->ReadUntilPrefix("bestmove", 300);
    EXPECT_FALSE(before.has_value()) << c.name;
    engine->Send("isready");
    ASSERT_TRUE(engine->ReadUntil("readyok")) << c.name;
    engine->Send("stop");
    const auto lines = ReadUciSearch(*engine, 2000);
    ASSERT_TRUE(lines.has_value()) << c.name;
    if (!c.answer.empty()) {
      EXPECT_EQ(lines->back(), c.answer) << c.name;
    }
  }
}

TEST(UciModeSearchTest, PonderWaitsForPonderhitThenPlaysOnItsClock) {
  struct Case {
    const char* name;
    const char* fen;
    const char* go;
    const char* then;  // "ponderhit" or "stop"
    int answerWithinMs;
  };
  const Case cases[] = {
      // After ponderhit the clock search goes on: at most its hard limit, 2500 ms from "go".
      {"ponderhit", Middlegame, "go ponder wtime 5020 btime 5020", "ponderhit", 2500},
      {"stop", Middlegame, "go ponder wtime 5020 btime 5020", "stop", 0},
      // A search that has ended by itself answers at once on ponderhit.
      {"mate found", "3k5/9/9/9/9/9/9/9/4R4/4K4 w - - 0 1", "go ponder wtime 5020 btime 5020", "ponderhit", 0},
      {"depth reached", Middlegame, "go ponder depth 2", "ponderhit", 0},
      {"nodes reached", Middlegame, "go ponder nodes 1000", "ponderhit", 0},
  };
  for (const Case& c : cases) {
    auto engine = StartedUciEngine();
    ASSERT_NE(engine, nullptr);
    engine->Send(std::string("position fen ") + c.fen);
    engine->Send(c.go);
    EXPECT_FALSE(engine->ReadUntilPrefix("bestmove", 300).has_value()) << c.name;
    const auto start = Clock::now();
    engine->Send(c.then);
    const auto lines = ReadUciSearch(*engine, 5000);
    ASSERT_TRUE(lines.has_value()) << c.name;
    EXPECT_LE(MsSince(start), c.answerWithinMs + TimingSlackMs) << c.name;
    EXPECT_TRUE(Referee(c.fen).IsLegal(BestMoveOf(lines->back()).move)) << c.name;
  }
}

// Commands a controller sends while a search runs are served after its answer, in order.
TEST(UciModeSearchTest, CommandsDuringASearchAreServedAfterIt) {
  auto engine = StartedUciEngine();
  ASSERT_NE(engine, nullptr);
  engine->Send(std::string("position fen ") + Middlegame);
  engine->Send("go infinite");
  engine->Send(std::string("position fen ") + Endgame);
  engine->Send("d");
  // isready is answered at once, also behind held commands, and the search goes on.
  engine->Send("isready");
  const auto beforeReady = engine->ReadUntil("readyok", 1000);
  ASSERT_TRUE(beforeReady.has_value());
  for (const std::string& line : *beforeReady) EXPECT_FALSE(HasPrefix(line, "bestmove ")) << line;
  engine->Send("stop");
  engine->Send("isready");
  const auto lines = engine->ReadUntil("readyok");
  ASSERT_TRUE(lines.has_value());
  auto bestmove =
      std::find_if(lines->begin(), lines->end(), [](const std::string& l) { return HasPrefix(l, "bestmove "); });
  auto fen = std::find(lines->begin(), lines->end(), std::string("Fen: ") + Endgame);
  ASSERT_NE(bestmove, lines->end());
  ASSERT_NE(fen, lines->end());
  EXPECT_LT(bestmove, fen);
  EXPECT_TRUE(Referee(Middlegame).IsLegal(BestMoveOf(*bestmove).move));
  engine->Send("go infinite");
  engine->Send("isready");
  EXPECT_TRUE(engine->ReadUntil("readyok").has_value());
  engine->Send("quit");
  EXPECT_TRUE(ReadUciSearch(*engine).has_value());
  EXPECT_TRUE(engine->WaitForExit()->CleanExit());
}

}  // namespace
}  // namespace zem::e2e
