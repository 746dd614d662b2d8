/*
 * Parses UCCI lines, hands them to HandleEngineCommand or PrepareGo, and checks what they leave in
 * the session: search limits, settings, hash table, position and banned moves. The tests look at
 * the numbers prepared for a search, not at the moves a search would find. Each test starts from a
 * fresh session made by StartEngine. Within a test the session carries over from line to line, so
 * options set earlier still hold and the order of the lines matters.
 */
#include "protocol/ucci_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <unistd.h>

#include "protocol/program_files.h"
#include "search/pruning.h"
#include "tests/protocol/parse_line.h"

namespace zem {
namespace {

class UcciCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session = StartEngine();
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the session
    // without checking it again.
    ASSERT_NE(session, nullptr);
  }
  // Drops the message that HandleEngineCommand returns; a test that needs the text calls the
  // function directly.
  void Handle(const char* line) { HandleEngineCommand(*session, Parse(line)); }
  // The result tells whether the line was a go that PrepareGo takes: "go nodes 1000" and lines
  // that are no go give false.
  bool Go(const char* line) { return PrepareGo(*session, Parse(line)); }
  MainSearch& engine() { return session->search; }

  std::unique_ptr<EngineSession> session;
};

TEST_F(UcciCommandsTest, StartsWithTheDefaults) {
  const MainSearch& e = engine();
  EXPECT_TRUE(session->useMillisec);
  EXPECT_TRUE(e.shared.settings.useBook);
  EXPECT_FALSE(session->batch);
  EXPECT_FALSE(session->quitRequested);
  EXPECT_EQ(e.shared.settings.bookPath, DefaultBookPath());
  EXPECT_EQ(e.shared.limits.pollMask, 4095u);
  EXPECT_EQ(e.shared.limits.depthLimit, 1);
  EXPECT_EQ(e.shared.hashTable.MainBytes(), std::size_t{16} << 20);
  EXPECT_TRUE(e.shared.hashTable.seeded);
  EXPECT_EQ(e.shared.settings.threads, 1);
  // The main search thread is one of the counted threads, so one thread means no helpers.
  EXPECT_EQ(e.helpers.HelperCount(), 0);
  // The starting position is itself an entry of the history: no moves give 1, and two moves after
  // startpos give 3.
  EXPECT_EQ(e.thread.position.historyCount, 1u);
  EXPECT_FALSE(session->ponderTimeBonus);
  EXPECT_EQ(e.shared.settings.strengthLevel, FullStrength);
}

// Values outside the range are pulled to its nearest end, 1 or 164. "go infinite" is no mode of
// its own but a depth search with the greatest depth.
TEST_F(UcciCommandsTest, DepthIsKeptBetweenOneAndTheDeepestIteration) {
  struct Case {
    const char* line;
    i32 depth;
  };
  for (const Case c : {Case{"go depth 0", 1},
                       {"go depth -3", 1},
                       {"go depth 7", 7},
                       {"go depth 164", 164},
                       {"go depth 500", 164},
                       {"go infinite", 164}}) {
    ASSERT_TRUE(Go(c.line)) << c.line;
    EXPECT_EQ(engine().shared.limits.mode, ModeDepth) << c.line;
    EXPECT_EQ(engine().shared.limits.depthLimit, c.depth) << c.line;
    EXPECT_EQ(engine().shared.limits.nodeLimit, 1u) << c.line;
  }
}

TEST_F(UcciCommandsTest, ClockFormsFillTheBudgets) {
  // The classical clock arithmetic is that of pruning none.
  Handle("setoption pruning none");
  ASSERT_TRUE(Go("go time 60000 increment 500"));
  // With no moves to go, the expected target is a twentieth of the clock plus the increment, 60000
  // / 20 + 500 = 3500, and the hard limit is half the clock. The "go time 5000" case below agrees:
  // 5000 / 20 = 250 and 5000 / 2 = 2500.
  EXPECT_EQ(engine().shared.limits.mode, ModeClock);
  EXPECT_EQ(engine().shared.limits.depthLimit, MaxDepth);
  EXPECT_EQ(engine().shared.limits.timeCheckAfter, 1296u);
  EXPECT_EQ(engine().shared.limits.timeTarget, 3500u);
  EXPECT_EQ(engine().shared.limits.timeHardLimit, 30000u);

  ASSERT_TRUE(Go("go time 60000 movestogo 30 opptime 59000 oppmovestogo 30"));
  // With moves to go, the target is the clock shared out among them, 60000 / 30 = 2000, and the
  // hard limit here is a third of the clock.
  EXPECT_EQ(engine().shared.limits.timeCheckAfter, 1000u);
  EXPECT_EQ(engine().shared.limits.timeTarget, 2000u);
  EXPECT_EQ(engine().shared.limits.timeHardLimit, 20000u);

  ASSERT_TRUE(Go("go time 60000 increment 500 opptime 50000 oppincrement 500"));
  // The opponent's clock moves only the check time here: the same go without it gave 1296, and
  // with the opponent 10000 behind it rises to the full target of 3500.
  EXPECT_EQ(engine().shared.limits.timeCheckAfter, 3500u);

  ASSERT_TRUE(Go("go time 5000"));
  EXPECT_EQ(engine().shared.limits.timeCheckAfter, 92u);
  EXPECT_EQ(engine().shared.limits.timeTarget, 250u);
  EXPECT_EQ(engine().shared.limits.timeHardLimit, 2500u);
}

// A control with moves to go takes the clock arithmetic the level's row of the pruning table
// names, and the search is told whether to weigh the target; pruning none always takes the
// classical one.
TEST_F(UcciCommandsTest, TheLevelsPickTheirClockArithmetic) {
  struct Budgets {
    u64 checkAfter, target, hardLimit;
  };
  const Budgets classical{740, 2000, 20000};
  const Budgets adaptive{248, 1986, 9930};
  for (const char* level : {"small", "medium", "large", "none"}) {
    Handle(("setoption pruning " + std::string(level)).c_str());
    // Read from the pruning table and not written down per level, so the test follows a row whose
    // clock arithmetic is changed. Only the classical choice of pruning none is pinned, after the
    // loop.
    const bool weighs = LevelParamsFor(engine().shared.settings.pruningLevel).clock.adaptive;
    const Budgets& expected = weighs ? adaptive : classical;
    ASSERT_TRUE(Go("go time 60000 movestogo 30")) << level;
    // A reference, so the checks after the second go in this loop see the limits that go has
    // written.
    const SearchLimits& limits = engine().shared.limits;
    EXPECT_EQ(limits.adaptiveClock, weighs) << level;
    EXPECT_EQ(limits.timeCheckAfter, expected.checkAfter) << level;
    EXPECT_EQ(limits.timeTarget, expected.target) << level;
    EXPECT_EQ(limits.timeHardLimit, expected.hardLimit) << level;
    // An increment game keeps the classical arithmetic at every level.
    ASSERT_TRUE(Go("go time 60000 increment 500")) << level;
    EXPECT_FALSE(limits.adaptiveClock) << level;
    EXPECT_EQ(limits.timeTarget, 3500u) << level;
  }
  EXPECT_FALSE(LevelParamsFor(PruningNone).clock.adaptive);
}

TEST_F(UcciCommandsTest, SecondsAndThePonderBonusChangeTheBudgets) {
  Handle("setoption pruning none");
  Handle("setoption usemillisec false");
  // The clock is given in seconds but the limits stay in milliseconds: 60000 / 20 + 1000 = 4000.
  ASSERT_TRUE(Go("go time 60 increment 1"));
  EXPECT_EQ(engine().shared.limits.timeCheckAfter, 1481u);
  EXPECT_EQ(engine().shared.limits.timeTarget, 4000u);
  EXPECT_EQ(engine().shared.limits.timeHardLimit, 30000u);
  // Back to milliseconds before the next go, or its 60000 would be taken as seconds.
  Handle("setoption usemillisec true");
  Handle("setoption ponder true");
  EXPECT_TRUE(session->ponderTimeBonus);
  ASSERT_TRUE(Go("go time 60000 increment 500"));
  // The bonus adds a quarter to the target: 3500 + 875 = 4375.
  EXPECT_EQ(engine().shared.limits.timeTarget, 4375u);
}

// A draw offer is read and searched past: the engine neither accepts nor offers draws.
TEST_F(UcciCommandsTest, EveryGoSetsThePonderFlagAndADrawOfferChangesNothing) {
  Handle("setoption pruning none");
  ASSERT_TRUE(Go("go ponder infinite"));
  EXPECT_TRUE(engine().ponder);
  ASSERT_TRUE(Go("go time 60000 increment 500"));
  EXPECT_FALSE(engine().ponder);
  ASSERT_TRUE(Go("go ponder time 60000 increment 500"));
  EXPECT_TRUE(engine().ponder);
  // The word ponder in a go sets the flag but brings no extra time; the bonus comes from the
  // ponder option, which is not set here.
  EXPECT_EQ(engine().shared.limits.timeTarget, 3500u);
  ASSERT_TRUE(Go("go draw depth 3"));
  EXPECT_FALSE(engine().ponder);
  EXPECT_EQ(engine().shared.limits.mode, ModeDepth);
  EXPECT_EQ(engine().shared.limits.depthLimit, 3);
  // Raises the flag first, so that the false after the draw offer shows it was cleared by that go.
  ASSERT_TRUE(Go("go ponder time 1000 movestogo 3"));
  EXPECT_TRUE(engine().ponder);
  ASSERT_TRUE(Go("go draw time 1000 movestogo 3"));
  EXPECT_FALSE(engine().ponder);
  // A copy is needed, because the next go overwrites the limits in the engine.
  const SearchLimits offered = engine().shared.limits;
  ASSERT_TRUE(Go("go time 1000 movestogo 3"));
  const SearchLimits plain = engine().shared.limits;
  EXPECT_EQ(offered.mode, plain.mode);
  EXPECT_EQ(offered.timeTarget, plain.timeTarget);
  EXPECT_EQ(offered.timeHardLimit, plain.timeHardLimit);
  EXPECT_FALSE(Go("go nodes 1000"));
  EXPECT_FALSE(Go("position startpos"));
}

TEST_F(UcciCommandsTest, OptionsChangeTheirSettings) {
  Handle("setoption batch on");
  Handle("setoption debug true");
  Handle("setoption usebook false");
  Handle("setoption pruning medium");
  EXPECT_TRUE(session->batch);
  EXPECT_FALSE(engine().shared.settings.useBook);
  EXPECT_EQ(engine().shared.settings.pruningLevel, PruningMedium);
  Handle("setoption pruning none");
  EXPECT_EQ(engine().shared.settings.pruningLevel, PruningNone);
  // Set to large first, so that the malformed level below shows a real change to none and not a
  // value left from before.
  Handle("setoption pruning large");
  EXPECT_EQ(engine().shared.settings.pruningLevel, PruningLarge);
  // A malformed level is none.
  Handle("setoption pruning huge");
  EXPECT_EQ(engine().shared.settings.pruningLevel, PruningNone);
  // Accepted without effect.
  for (const char* line :
       {"setoption style risky", "setoption useegtb on", "setoption drawmoves 100", "bestmove h2e2", "hello"}) {
    Handle(line);
  }
  EXPECT_TRUE(session->batch);
  EXPECT_EQ(engine().shared.limits.pollMask, 4095u);
}

// A level below full strength puts its own pruning and knowledge in force; the levels the user
// chose stay, are shown, and return at full strength, also when set in between.
TEST_F(UcciCommandsTest, TheStrengthLevelOverridesPruningAndKnowledgeAndKeepsTheChoice) {
  struct Case {
    const char* line;
    i32 pruning, knowledge;  // in force
    i32 level;
  };
  const StrengthLevel& three = StrengthLevelOf(3);
  const Case cases[] = {
      {"setoption pruning medium", PruningMedium, KnowledgeLarge, FullStrength},
      {"setoption knowledge small", PruningMedium, KnowledgeSmall, FullStrength},
      {"setoption level 3", three.pruning, three.knowledge, 3},
      {"setoption pruning none", three.pruning, three.knowledge, 3},
      {"setoption level 10", PruningNone, KnowledgeSmall, FullStrength},
      {"setoption level 1", StrengthLevelOf(1).pruning, StrengthLevelOf(1).knowledge, 1},
  };
  // The rows build on each other. Medium and small are chosen, then level 3 puts its own pair in
  // force. "pruning none" at level 3 changes only the stored choice, so level 10 brings back none
  // and small, not medium.
  for (const Case& c : cases) {
    Handle(c.line);
    const EngineSettings& s = engine().shared.settings;
    EXPECT_EQ(s.pruningLevel, c.pruning) << c.line;
    EXPECT_EQ(s.knowledgeLevel, c.knowledge) << c.line;
    EXPECT_EQ(s.strengthLevel, c.level) << c.line;
  }
  // Level 1 is in force at the end, yet the stored choices are still the user's last ones.
  EXPECT_EQ(engine().shared.settings.chosenPruningLevel, PruningNone);
  EXPECT_EQ(engine().shared.settings.chosenKnowledgeLevel, KnowledgeSmall);
}

// Unlike the older options, a level out of range is refused with a message and changes nothing.
TEST_F(UcciCommandsTest, ALevelOutOfRangeIsRefused) {
  // A level other than the default, so that a refused line which reset the level would be noticed.
  Handle("setoption level 4");
  for (const char* line :
       {"setoption level 0", "setoption level 11", "setoption level -2", "setoption level x", "setoption level"}) {
    EXPECT_EQ(HandleEngineCommand(*session, Parse(line)).ToUtf8(),
              "level: the value must be a number from 1 to 10, keeping 4")
        << line;
    EXPECT_EQ(engine().shared.settings.strengthLevel, 4) << line;
  }
  // An empty message means the option was accepted; the name is matched whatever its case.
  EXPECT_TRUE(HandleEngineCommand(*session, Parse("setoption LEVEL 10")).IsEmpty());
  EXPECT_EQ(engine().shared.settings.strengthLevel, FullStrength);
}

// The count is kept within what the machine runs at once; the helper threads start at once.
TEST_F(UcciCommandsTest, ThreadsSetsTheSearchThreads) {
  // Expected counts are capped by this value, so the test also holds on a machine that runs fewer
  // than four threads at once. Zero, negative and unreadable counts become 1.
  const i32 most = HardwareThreads();
  struct Case {
    const char* line;
    i32 threads;
  };
  for (const Case c : {Case{"setoption threads 4", std::min(4, most)},
                       {"setoption threads 1", 1},
                       {"setoption threads 0", 1},
                       {"setoption threads -3", 1},
                       {"setoption threads 2", std::min(2, most)},
                       {"setoption threads 100000", most},
                       {"setoption threads x", 1}}) {
    Handle(c.line);
    EXPECT_EQ(engine().shared.settings.threads, c.threads) << c.line;
    EXPECT_EQ(engine().helpers.HelperCount(), c.threads - 1) << c.line;
  }
}

// Each mask is a power of two less one. A counter ANDed with such a mask is zero once in mask + 1
// steps, so 63 means every 64th and 4095 every 4096th. A missing or unknown word gives 4095, the
// value the engine starts with.
TEST_F(UcciCommandsTest, IdleLevelsSetThePollInterval) {
  struct Case {
    const char* line;
    u32 mask;
  };
  for (const Case c : {Case{"setoption idle large", 63},
                       {"setoption idle medium", 255},
                       {"setoption idle small", 1023},
                       {"setoption idle", 4095},
                       {"setoption idle huge", 4095}}) {
    Handle(c.line);
    EXPECT_EQ(engine().shared.limits.pollMask, c.mask) << c.line;
  }
}

TEST_F(UcciCommandsTest, BookFilesTakesTheFirstNameAsAFullPath) {
  char directory[4096];
  ASSERT_NE(::getcwd(directory, sizeof directory), nullptr);
  Handle("setoption bookfiles books/open.dat;other.dat");
  EXPECT_EQ(engine().shared.settings.bookPath.ToUtf8(), std::string(directory) + "/books/open.dat");
  // A list with no name in it leaves the path as it was, which shows only because a name was set
  // just before.
  Handle("setoption bookfiles ;;");
  EXPECT_EQ(engine().shared.settings.bookPath.ToUtf8(), std::string(directory) + "/books/open.dat");
  Handle("setoption bookfiles /data/main.dat");
  EXPECT_EQ(engine().shared.settings.bookPath.ToUtf8(), "/data/main.dat");
}

// Sizes are rounded down to a power of two and then raised to 16 if smaller: 100 becomes 64, 1
// becomes 16. Text that is no number counts as too small. Each change of size leaves the table
// seeded again.
TEST_F(UcciCommandsTest, HashSizeIsAPowerOfTwoOfAtLeastSixteenMegabytes) {
  struct Case {
    const char* line;
    std::size_t megabytes;
  };
  for (const Case c : {Case{"setoption hashsize 100", 64},
                       {"setoption hashsize 1", 16},
                       {"setoption hashsize 0", 16},
                       {"setoption hashsize -20", 16},
                       {"setoption hashsize abc", 16},
                       {"setoption hashsize 32", 32},
                       {"setoption hashsize 16", 16}}) {
    Handle(c.line);
    EXPECT_EQ(engine().shared.hashTable.MainBytes(), c.megabytes << 20) << c.line;
    EXPECT_TRUE(engine().shared.hashTable.seeded) << c.line;
  }
}

TEST_F(UcciCommandsTest, PositionAndBanMovesReachTheEngine) {
  Handle("position startpos moves h2e2 h9g7");
  EXPECT_EQ(engine().thread.position.historyCount, 3u);
  Handle("banmoves b0c2 z9z9");
  ASSERT_EQ(engine().shared.bannedMoves.size(), 2u);
  // A text that is no move is kept as 0 and not dropped, so the list has as many entries as the
  // command had words.
  EXPECT_EQ(engine().shared.bannedMoves[1], 0u);
  // A new position keeps the banned moves.
  Handle("position fen 4k4/9/9/9/9/9/9/9/9/3K5 w - - 0 1");
  EXPECT_EQ(engine().thread.position.historyCount, 1u);
  EXPECT_EQ(engine().shared.bannedMoves.size(), 2u);
}

TEST_F(UcciCommandsTest, NewGameClearsTheTableAndSeedsAgain) {
  // Cleared by hand, so that finding it set afterwards proves that newgame seeded the table.
  engine().shared.hashTable.seeded = false;
  // A rook step that no seeded opening choice (nor its mirror) offers.
  const Move stored = textToMove(std::string_view("a0a1"));
  engine().shared.hashTable.StoreHash(engine().thread.position, BoundExact, 5, 7, stored);
  Handle("setoption newgame");
  EXPECT_TRUE(engine().shared.hashTable.seeded);
  // Looking for an empty slot would not do, since seeding may store its own entry for this very
  // position. The test asks instead that the move found is no longer the one stored above.
  const std::optional<HashEntry> entry = engine().shared.hashTable.FindEntry(engine().thread.position);
  // The start position holds only a seeded first move now, stored at depth 1.
  ASSERT_TRUE(entry.has_value());
  EXPECT_NE(entry->move, stored);
}

}  // namespace
}  // namespace zem
