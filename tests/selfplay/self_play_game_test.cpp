#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board/movegen.h"
#include "board/position.h"
#include "search/scores.h"
#include "selfplay/record_file.h"
#include "selfplay/self_play_game.h"
#include "selfplay/self_play_run.h"
#include "tests/book/temp_dir.h"
#include "tests/selfplay/selfplay_fixture.h"

namespace zem::selfplay {
namespace {

using SelfPlayGameTest = zem::testing::SelfPlayTest;

constexpr i32 SmallTable = 18;

GameRules FastRules() {
  GameRules rules;
  rules.budget.nodes = 1500;
  return rules;
}

bool HasLegalMove(Position& position) {
  MoveEntry list[MaxMoveEntries];
  int count = generateCaptures(position, list);
  count += generateQuietMoves(position, list + count);
  for (int i = 0; i < count; ++i) {
    if (position.makeMove(list[i].move)) {
      position.unmakeMove();
      return true;
    }
  }
  return false;
}

// Every record is a position that can occur: both kings, the side not to move not in check, the
// side to move not in check either (checks are not recorded) and with a move to play; the plies
// rise within the game and every record carries the game's result.
TEST_F(SelfPlayGameTest, AGamesRecordsAreLegalQuietPositionsWithTheGamesResult) {
  GameSearch search(SmallTable);
  for (u64 game = 0; game < 3; ++game) {
    const GameRecord record = PlayGame(search, FastRules(), GameSeed(11, game));
    ASSERT_FALSE(record.records.empty());
    EXPECT_FALSE(record.reason.empty());
    auto position = std::make_unique<Position>();
    int previousPly = -1;
    for (const PackedRecord& packed : record.records) {
      TrainingPosition t;
      ASSERT_TRUE(Unpack(packed, t));
      const std::string fen = FenOf(t);
      position->loadFen(fen);
      ASSERT_NE(position->pieceSquare[kingPiece(Red)], 0) << fen;
      ASSERT_NE(position->pieceSquare[kingPiece(Black)], 0) << fen;
      EXPECT_FALSE(position->isInCheck(opponentOf(position->side()))) << fen;
      EXPECT_FALSE(position->isInCheck(position->side())) << fen;
      EXPECT_TRUE(HasLegalMove(*position)) << fen;
      EXPECT_GT(static_cast<int>(t.ply), previousPly);
      previousPly = t.ply;
      EXPECT_EQ(t.redResult, record.redResult);
      EXPECT_LE(t.ply, record.plies);
    }
  }
}

// The score is the side to move's: a chariot up is good for whoever has it, whichever side moves.
TEST_F(SelfPlayGameTest, TheSearchScoreIsFromTheSideToMove) {
  GameSearch search(SmallTable);
  struct Case {
    const char* fen;
    bool ahead;
  };
  const Case cases[] = {
      {"3akab2/9/4b4/9/9/9/9/4B4/9/R2AKAB2 w - - 0 1", true},
      {"3akab2/9/4b4/9/9/9/9/4B4/9/R2AKAB2 b - - 0 1", false},
      {"r2akab2/9/4b4/9/9/9/9/4B4/9/3AKAB2 b - - 0 1", true},
      {"r2akab2/9/4b4/9/9/9/9/4B4/9/3AKAB2 w - - 0 1", false},
  };
  for (const Case& c : cases) {
    auto position = std::make_unique<Position>();
    position->loadFen(c.fen);
    search.NewGame();
    const SearchAnswer answer = search.Search(*position, SearchBudget{3000, 0});
    ASSERT_TRUE(answer.scored) << c.fen;
    EXPECT_NE(answer.best, NoMove);
    if (c.ahead) {
      EXPECT_GT(answer.score, 100) << c.fen;
    } else {
      EXPECT_LT(answer.score, -100) << c.fen;
    }
  }
  // A depth budget searches too.
  auto start = std::make_unique<Position>();
  search.NewGame();
  const SearchAnswer byDepth = search.Search(*start, SearchBudget{0, 3});
  EXPECT_TRUE(byDepth.scored);
  EXPECT_NE(byDepth.best, NoMove);
}

// A game depends on its seed alone, not on the games the engine played before.
TEST_F(SelfPlayGameTest, TheSameSeedPlaysTheSameGame) {
  GameSearch fresh(SmallTable);
  GameSearch used(SmallTable);
  (void)PlayGame(used, FastRules(), GameSeed(3, 0));
  const GameRecord a = PlayGame(fresh, FastRules(), GameSeed(3, 1));
  const GameRecord b = PlayGame(used, FastRules(), GameSeed(3, 1));
  EXPECT_EQ(a.records, b.records);
  EXPECT_EQ(a.reason, b.reason);
  const GameRecord other = PlayGame(fresh, FastRules(), GameSeed(4, 1));
  EXPECT_NE(a.records, other.records);
}

std::vector<PackedRecord> RunInto(const std::string& path, i32 threads, u64 firstGame, u64 games,
                                  const Evaluation& evaluation = {}) {
  RunOptions options;
  options.evaluation = evaluation;
  options.rules = FastRules();
  options.outPath = path;
  options.games = games;
  options.firstGame = firstGame;
  options.seed = 21;
  options.threads = threads;
  options.hashLog2Bytes = SmallTable;
  std::vector<PackedRecord> before;
  (void)ReadRecordFile(path, before);
  std::string notes;
  std::vector<RunProgress> reports;
  EXPECT_EQ(RunSelfPlay(
                options, [&](const RunProgress& p) { reports.push_back(p); }, notes),
            "");
  EXPECT_FALSE(reports.empty());
  if (!reports.empty()) {
    EXPECT_EQ(reports.back().gamesDone, games);
    EXPECT_EQ(reports.back().redWins + reports.back().draws + reports.back().blackWins, static_cast<i64>(games));
  }
  std::vector<PackedRecord> records;
  EXPECT_EQ(ReadRecordFile(path, records), "");
  if (!reports.empty()) {
    EXPECT_EQ(records.size(), before.size() + reports.back().positions);
  }
  return records;
}

// Games are written in their order whatever thread finished first, and a run split in two by
// the first game number appends to the same file as one run.
TEST_F(SelfPlayGameTest, TheSameSeedGivesTheSameFileWithAnyNumberOfThreads) {
  zem::testing::TempDir dir;
  const std::vector<PackedRecord> one = RunInto(dir.file("one.bin"), 1, 0, 5);
  const std::vector<PackedRecord> three = RunInto(dir.file("three.bin"), 3, 0, 5);
  ASSERT_FALSE(one.empty());
  EXPECT_EQ(one, three);
  RunInto(dir.file("split.bin"), 2, 0, 2);
  const std::vector<PackedRecord> split = RunInto(dir.file("split.bin"), 4, 2, 3);
  EXPECT_EQ(split, one);
}

// The games are played with the evaluation asked for: the network's games differ from the
// classical ones of the same seed, and a network file that cannot be used stops the run before
// its output exists.
TEST_F(SelfPlayGameTest, TheRunPlaysWithTheEvaluationItIsGiven) {
  zem::testing::TempDir dir;
  Evaluation classicalEvaluation;
  classicalEvaluation.knowledge = KnowledgeMedium;
  const std::vector<PackedRecord> classical = RunInto(dir.file("classical.bin"), 2, 0, 2, classicalEvaluation);
  Evaluation network;
  network.knowledge = KnowledgeLarge;
  const std::vector<PackedRecord> learned = RunInto(dir.file("network.bin"), 2, 0, 2, network);
  ASSERT_FALSE(learned.empty());
  EXPECT_NE(learned, classical);
  EXPECT_EQ(RunInto(dir.file("network-again.bin"), 1, 0, 2, network), learned);

  const std::string bogus = dir.file("bogus.nnue");
  {
    std::FILE* f = std::fopen(bogus.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a network", f);
    std::fclose(f);
  }
  RunOptions options;
  options.rules = FastRules();
  options.outPath = dir.file("refused.bin");
  options.games = 1;
  options.hashLog2Bytes = SmallTable;
  options.evaluation.knowledge = KnowledgeLarge;
  options.evaluation.networkFile = bogus;
  std::string notes;
  const std::string error = RunSelfPlay(
      options, [](const RunProgress&) {}, notes);
  EXPECT_NE(error.find(bogus), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(options.outPath));
}

TEST_F(SelfPlayGameTest, AFullDiskEndsTheRunWithTheReason) {
  RunOptions options;
  options.rules = FastRules();
  options.outPath = "/dev/full";
  options.games = 3;
  options.threads = 2;
  options.hashLog2Bytes = SmallTable;
  std::string notes;
  const std::string error = RunSelfPlay(
      options, [](const RunProgress&) {}, notes);
  EXPECT_NE(error.find("cannot write /dev/full: No space left on device"), std::string::npos) << error;
}

}  // namespace
}  // namespace zem::selfplay

namespace zem::selfplay {
namespace {

// The shards of a run are consecutive blocks that cover its games once each, as even as the
// games divide.
TEST(SelfPlayShards, TheBlocksCoverTheRunsGamesOnceInOrder) {
  for (const u64 first : {u64{0}, u64{300}}) {
    for (u64 games = 1; games <= 40; ++games) {
      for (u64 shards = 1; shards <= games; ++shards) {
        u64 next = first;
        for (u64 shard = 1; shard <= shards; ++shard) {
          const GameBlock block = ShardGames(first, games, shard, shards);
          EXPECT_EQ(block.firstGame, next) << games << " " << shard << "/" << shards;
          EXPECT_GE(block.games, games / shards);
          EXPECT_LE(block.games, games / shards + 1);
          next += block.games;
        }
        EXPECT_EQ(next, first + games) << games << " in " << shards;
      }
    }
  }
  const GameBlock last = ShardGames(0, u64{1} << 40, u64{1} << 20, u64{1} << 20);
  EXPECT_EQ(last.firstGame + last.games, u64{1} << 40);
}

}  // namespace
}  // namespace zem::selfplay
