// Searches on several threads through the driver: the answer is a legal move, mates keep their
// exact scores, the controller's commands work as with one thread, and the thread count may
// change from one search to the next.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "search/engine_options.h"
#include "search/search_worker.h"
#include "tests/eval/nnue_test_support.h"
#include "tests/search/driver_test_engine.h"
#include "tests/search/legal_moves.h"
#include "tests/search/mate_positions.h"
#include "tests/search/search_fixture.h"

namespace zem::testing {
namespace {

using Lines = std::vector<std::string>;

std::string LastLine(const Lines& lines) { return lines.empty() ? "" : lines.back(); }

// The move of a "bestmove" line, when it is legal in the position.
bool IsLegalAnswer(Position& position, const std::string& line) {
  const Lines w = Words(line);
  if (w.size() < 2 || w[0] != "bestmove") return false;
  const Move m = textToMove(w[1]);
  if (m == NoMove || !position.isValidMove(m) || !position.makeMove(m)) return false;
  position.unmakeMove();
  return true;
}

// The score of the last root line ("info depth D score S pv ...").
i32 LastRootScore(const Lines& lines) {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    const Lines w = Words(*it);
    if (w.size() > 6 && w[0] == "info" && w[5] == "pv") return std::stoi(w[4]);
  }
  return NoScore;
}

// A game of random legal moves from the start, as move texts; it ends early at a position
// without a legal move.
std::vector<const char*> RandomGame(std::mt19937& random, i32 plies, std::vector<std::string>& store) {
  auto position = std::make_unique<Position>();
  position->loadFen(StartFen);
  store.clear();
  for (i32 ply = 0; ply < plies; ++ply) {
    const std::vector<Move> legal = LegalMoves(*position);
    if (legal.size() < 2) break;
    const Move m = legal[random() % legal.size()];
    position->makeMove(m);
    store.push_back(moveToText(m));
  }
  std::vector<const char*> texts;
  for (const std::string& s : store) texts.push_back(s.c_str());
  return texts;
}

void LoadGame(DriverEngine& d, const std::vector<const char*>& moves) {
  std::vector<MxStringW> texts;
  for (const char* m : moves) texts.push_back(MxStringW::FromAscii(m));
  SetPosition(d.engine->thread.position, MxStringW::FromAscii(std::string(StartFen).c_str()), texts);
}

TEST(ThreadedSearch, AnswersALegalMoveInRandomPositions) {
  std::mt19937 random(20261222);
  DriverEngine d;
  d.engine->shared.settings.threads = 4;
  for (i32 game = 0; game < 12; ++game) {
    std::vector<std::string> store;
    const std::vector<const char*> moves = RandomGame(random, 8 + 6 * game, store);
    LoadGame(d, moves);
    auto before = std::make_unique<Position>();
    before->copyFrom(d.engine->thread.position);
    // The search makes the position its root (ply 0) and prepares its evaluation.
    before->searchPly = 0;
    PrepareEvaluation(*before);
    d.GoDepth(5 + game % 3);
    const Lines lines = d.Lines();
    EXPECT_TRUE(IsLegalAnswer(d.engine->thread.position, LastLine(lines))) << game << ": " << LastLine(lines);
    EXPECT_TRUE(SamePosition(*before, d.engine->thread.position)) << game;
    EXPECT_EQ(d.engine->helpers.HelperCount(), 3);
  }
}

// Each thread keeps the network's sums of its own line.
TEST(ThreadedSearch, TheNetworkAnswersALegalMoveOnFourThreads) {
  std::mt19937 random(20261225);
  DriverEngine d;
  d.engine->shared.settings.threads = 4;
  SetKnowledgeLevel(*d.engine, KnowledgeLarge);
  d.engine->shared.network = testing::LoadedRandomNetwork(3);
  for (i32 game = 0; game < 6; ++game) {
    std::vector<std::string> store;
    LoadGame(d, RandomGame(random, 10 + 8 * game, store));
    d.GoDepth(6);
    const Lines lines = d.Lines();
    EXPECT_TRUE(IsLegalAnswer(d.engine->thread.position, LastLine(lines))) << game << ": " << LastLine(lines);
  }
}

TEST(ThreadedSearch, MatesKeepTheirExactScores) {
  std::vector<MateCase> cases(std::begin(MateCases), std::end(MateCases));
  // Three plies of two rooks, found at depth 1 through the check extension. Both a1e1 and a1a8
  // mate as fast, and the threads may settle on either: the score is what must hold.
  cases.push_back({"4k4/9/9/9/9/9/9/9/R8/1R1K5 w - - 0 1", 3, 27997, ""});
  // Searched deeper than needed, with helpers deeper still, the mates stay the same mates.
  for (const MateCase& c : MateCases) {
    if (c.score < BestReachableAt(0)) cases.push_back({c.fen, c.depth + 3, c.score, c.move});
  }
  for (i32 threads : {2, 4, 8}) {
    for (const MateCase& c : cases) {
      DriverEngine d;
      d.engine->shared.settings.threads = threads;
      d.Load(c.fen);
      d.GoDepth(c.depth);
      const Lines lines = d.Lines();
      EXPECT_EQ(LastRootScore(lines), c.score) << c.fen << " depth " << c.depth << " threads " << threads;
      if (*c.move != '\0') {
        EXPECT_EQ(LastLine(lines), std::string("bestmove ") + c.move) << c.fen;
      }
      EXPECT_TRUE(IsLegalAnswer(d.engine->thread.position, LastLine(lines))) << c.fen;
    }
  }
}

// The main thread reads input after as many nodes as alone, and answers before it waits for the
// helpers, so "stop" is answered as soon as with one thread.
TEST(ThreadedSearch, StopIsReadAtTheSameNodeAsWithOneThread) {
  for (i32 threads : {1, 4}) {
    DriverEngine d;
    d.engine->shared.settings.threads = threads;
    d.Load(StartFen);
    d.Send("stop");
    d.GoInfinite();
    // The first poll is due after one interval; nodes settled before they reach it (by the table
    // the helpers fill, say) do not put it off to the next interval.
    const u64 interval = u64{d.engine->shared.limits.pollMask} + 1;
    EXPECT_GE(d.engine->thread.mainNodes, interval) << threads;
    EXPECT_LT(d.engine->thread.mainNodes, 2 * interval) << threads;
    EXPECT_TRUE(IsLegalAnswer(d.engine->thread.position, LastLine(d.Lines()))) << threads;
  }
}

TEST(ThreadedSearch, StopDuringAnInfiniteSearchStopsEveryThread) {
  DriverEngine d;
  d.engine->shared.settings.threads = 4;
  d.Load(StartFen, {"h2e2", "h9g7"});
  std::thread controller([&d] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    d.Send("stop");
  });
  d.GoInfinite();
  controller.join();
  EXPECT_TRUE(d.engine->thread.stopRequested);
  EXPECT_LT(d.engine->thread.iterationDepth, MaxDepth);
  EXPECT_TRUE(IsLegalAnswer(d.engine->thread.position, LastLine(d.Lines())));
  // The helpers searched beside the main thread and have stopped for good.
  const u64 helperNodes = d.engine->helpers.HelperNodes();
  EXPECT_GT(helperNodes, 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(d.engine->helpers.HelperNodes(), helperNodes);
  EXPECT_EQ(SearchedNodes(*d.engine), d.engine->thread.mainNodes + d.engine->thread.quiescenceNodes + helperNodes);
}

TEST(ThreadedSearch, QuitAndEndOfInputEndTheSearch) {
  for (bool hangUp : {false, true}) {
    DriverEngine d;
    d.engine->shared.settings.threads = 4;
    d.Load(StartFen);
    if (hangUp) {
      d.CloseInput();
    } else {
      d.Send("quit");
    }
    d.GoInfinite();
    EXPECT_TRUE(d.session->quitRequested) << hangUp;
    EXPECT_TRUE(IsLegalAnswer(d.engine->thread.position, LastLine(d.Lines()))) << hangUp;
  }
}

TEST(ThreadedSearch, PonderhitWorksAsWithOneThread) {
  {
    // Long before the target (however slowly the first poll comes): the search goes on under
    // the clock and ends at the hard limit.
    DriverEngine d;
    d.engine->shared.settings.threads = 4;
    d.Load(StartFen);
    d.SetClock(1, 600000, 300, true);
    d.Send("ponderhit");
    d.Run();
    EXPECT_FALSE(d.engine->ponder);
    EXPECT_TRUE(IsLegalAnswer(d.engine->thread.position, LastLine(d.Lines())));
  }
  {
    // After the target: the ponderhit stops the search at once.
    DriverEngine d;
    d.engine->shared.settings.threads = 4;
    d.Load(StartFen);
    d.SetClock(1, 2, 20, true);
    std::thread controller([&d] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      d.Send("ponderhit");
    });
    d.Run();
    controller.join();
    EXPECT_TRUE(d.engine->stopOnPonderhit);
    EXPECT_TRUE(IsLegalAnswer(d.engine->thread.position, LastLine(d.Lines())));
  }
}

TEST(ThreadedSearch, TheClockEndsAThreadedClockSearch) {
  DriverEngine d;
  d.engine->shared.settings.threads = 4;
  d.Load(StartFen);
  d.SetClock(1, 20, 200);
  d.Run();
  EXPECT_LT(d.engine->thread.iterationDepth, MaxDepth);
  EXPECT_TRUE(IsLegalAnswer(d.engine->thread.position, LastLine(d.Lines())));
}

// After searches with helpers, one thread is today's search again: same nodes, same move.
TEST(ThreadedSearch, TheThreadCountMayChangeBetweenSearches) {
  const char* fen = "r1bakab1r/9/2n1c4/pcp6/4p2Cp/PCP1P4/4R3P/2N6/9/2BAKAB1R w - - 5 13";
  auto searchAlone = [fen](DriverEngine& d) {
    d.engine->shared.settings.threads = 1;
    d.Load(fen);
    d.engine->shared.hashTable.ClearHashTable();
    d.engine->shared.hashTable.seeded = false;
    // The correction history, kept from search to search within a game, starts afresh too.
    ++d.engine->shared.gameNumber;
    d.GoDepth(6);
    return std::make_pair(d.engine->thread.mainNodes + d.engine->thread.quiescenceNodes, d.best);
  };
  DriverEngine fresh;
  const auto alone = searchAlone(fresh);
  EXPECT_EQ(fresh.engine->helpers.HelperCount(), 0);

  DriverEngine d;
  for (i32 threads : {4, 1, 3, 8, 2}) {
    d.engine->shared.settings.threads = threads;
    d.Load(fen);
    d.GoDepth(5);
    EXPECT_EQ(d.engine->helpers.HelperCount(), threads - 1);
    EXPECT_TRUE(IsLegalAnswer(d.engine->thread.position, LastLine(d.Lines()))) << threads;
  }
  EXPECT_EQ(searchAlone(d), alone);
  EXPECT_EQ(d.engine->helpers.HelperCount(), 0);
  EXPECT_EQ(d.engine->helpers.HelperNodes(), 0u);
}

}  // namespace
}  // namespace zem::testing
