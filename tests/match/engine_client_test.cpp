// What the clients say to an engine in each dialect, and how they read its replies.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "board/position.h"
#include "tests/book/temp_dir.h"
#include "tests/match/fake_engine.h"

namespace zem::match {
namespace {

using testing::FakeEngine;

// Reads back the log in which the fake engine writes each line it receives. A log that cannot be
// opened gives an empty list.
std::vector<std::string> LinesOf(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The times and increments are four different numbers, so a mix-up of sides or fields shows in the
// "go" line. They are given as own and opponent's. The client has to turn them into red's and
// black's where the dialect wants that.
MoveRequest ClockRequest(bool redToMove) {
  MoveRequest request;
  request.fen = std::string(StartFen);
  request.redToMove = redToMove;
  request.limit.baseMs = 5000;
  request.ownMs = 1500;
  request.opponentMs = 2500;
  request.ownIncrementMs = 100;
  request.opponentIncrementMs = 200;
  return request;
}

struct DialectCase {
  const char* name;
  Protocol protocol;
  TimeUnits units;
  bool redToMove;
  // 0 means play with increments. With any other number the "go" line gives the moves left to the
  // time control in their place.
  i32 movesPerPeriod;
  std::vector<std::string> expected;  // every line the engine received
  bool drawOffered = false;
};

// Must stay above DialectCases: objects in one file are initialized in order of definition, and
// the table copies this string.
const std::string StartPosition = "position fen " + std::string(StartFen);

// In seconds the times are rounded down: 1500 and 2500 ms become 1 and 2, and the increments of
// 100 and 200 ms become 0. UCI names the times by colour, so black's own 1500 ms is sent as btime
// in uci_black. UCCI also tells the opponent's moves to go, 13, where UCI has room only for the
// 12.
const DialectCase DialectCases[] = {
    {"ucci_milliseconds",
     Protocol::Ucci,
     TimeUnits::Auto,
     true,
     0,
     {"ucci", "setoption usemillisec true", "setoption newgame", "isready", StartPosition,
      "go time 1500 increment 100 opptime 2500 oppincrement 200", "quit"}},
    {"ucci_seconds",
     Protocol::Ucci,
     TimeUnits::Seconds,
     true,
     0,
     {"ucci", "setoption newgame", "isready", StartPosition, "go time 1 increment 0 opptime 2 oppincrement 0", "quit"}},
    {"ucci_moves_to_go",
     Protocol::Ucci,
     TimeUnits::Auto,
     true,
     40,
     {"ucci", "setoption usemillisec true", "setoption newgame", "isready", StartPosition,
      "go time 1500 movestogo 12 opptime 2500 oppmovestogo 13", "quit"}},
    {"ucci_draw_offer",
     Protocol::Ucci,
     TimeUnits::Auto,
     true,
     0,
     {"ucci", "setoption usemillisec true", "setoption newgame", "isready", StartPosition,
      "go draw time 1500 increment 100 opptime 2500 oppincrement 200", "quit"},
     true},
    {"uci_draw_offer_unsaid",
     Protocol::Uci,
     TimeUnits::Auto,
     true,
     0,
     {"uci", "ucinewgame", "isready", StartPosition, "go wtime 1500 btime 2500 winc 100 binc 200", "quit"},
     true},
    {"uci_red",
     Protocol::Uci,
     TimeUnits::Auto,
     true,
     0,
     {"uci", "ucinewgame", "isready", StartPosition, "go wtime 1500 btime 2500 winc 100 binc 200", "quit"}},
    {"uci_black",
     Protocol::Uci,
     TimeUnits::Auto,
     false,
     0,
     {"uci", "ucinewgame", "isready", StartPosition, "go wtime 2500 btime 1500 winc 200 binc 100", "quit"}},
    {"uci_moves_to_go",
     Protocol::Uci,
     TimeUnits::Auto,
     true,
     40,
     {"uci", "ucinewgame", "isready", StartPosition, "go wtime 1500 btime 2500 movestogo 12", "quit"}},
};

class ClientDialects : public ::testing::TestWithParam<DialectCase> {};

// GoogleTest finds this function by its name and argument type. Without it a failing case would be
// printed as raw bytes instead of its name.
void PrintTo(const DialectCase& c, std::ostream* out) { *out << c.name; }

TEST_P(ClientDialects, SayTheirOwnWords) {
  const DialectCase& c = GetParam();
  zem::testing::TempDir dir;
  const std::string log = dir.file("log.txt");
  EngineConfig config = FakeEngine({"--log", log, "h2e2"});
  config.protocol = c.protocol;
  config.units = c.units;
  std::unique_ptr<EngineClient> client = MakeEngineClient(config);
  // Start() and NewGame() return an error text, so the empty string means success.
  ASSERT_EQ(client->Start(), "");
  ASSERT_EQ(client->NewGame(false), "");
  MoveRequest request = ClockRequest(c.redToMove);
  request.limit.movesPerPeriod = c.movesPerPeriod;
  // Both counts are set in every case, also where movesPerPeriod is 0. The expected lines then
  // show that they are left out there.
  request.ownMovesToGo = 12;
  request.opponentMovesToGo = 13;
  request.drawOffered = c.drawOffered;
  // The deadline only keeps a hanging client from blocking the test. The fake engine answers at
  // once.
  const MoveReply reply = client->Search(request, Clock::now() + std::chrono::seconds(10));
  EXPECT_EQ(reply.kind, ReplyKind::Move);
  EXPECT_EQ(reply.move, "h2e2");
  // Has to come before the log is read, because "quit" is the last line expected in it.
  client->Quit();
  // The complete log is compared, so an additional or misplaced command fails as surely as a wrong
  // one.
  EXPECT_EQ(LinesOf(log), c.expected);
}

// The row's name becomes part of the test's name, where GoogleTest allows only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, ClientDialects, ::testing::ValuesIn(DialectCases),
                         [](const ::testing::TestParamInfo<DialectCase>& param) {
                           return std::string(param.param.name);
                         });

// Both dialects have "go depth", but only UCI has "go movetime". For UCCI the client sends "go
// infinite" and keeps the time itself.
TEST(EngineClient, FixedDepthAndMoveTime) {
  const struct {
    Protocol protocol;
    SearchLimit limit;
    const char* go;
  } cases[] = {
      {Protocol::Ucci, testing::DepthLimit(7), "go depth 7"},
      {Protocol::Uci, testing::DepthLimit(7), "go depth 7"},
      {Protocol::Ucci, SearchLimit{0, 0, 0, 0, 300}, "go infinite"},
      {Protocol::Uci, SearchLimit{0, 0, 0, 0, 300}, "go movetime 300"},
  };
  for (const auto& c : cases) {
    zem::testing::TempDir dir;
    const std::string log = dir.file("log.txt");
    EngineConfig config = FakeEngine({"--log", log, "h2e2"});
    config.protocol = c.protocol;
    std::unique_ptr<EngineClient> client = MakeEngineClient(config);
    ASSERT_EQ(client->Start(), "");
    MoveRequest request;
    request.fen = std::string(StartFen);
    request.moves = {"h2e2", "h9g7"};
    request.limit = c.limit;
    client->Search(request, Clock::now() + std::chrono::seconds(10));
    client->Quit();
    const std::vector<std::string> lines = LinesOf(log);
    // Guards the subtractions below: size() is unsigned, so with fewer than three lines the index
    // would wrap round to a huge number.
    ASSERT_GE(lines.size(), 3u);
    // Counted from the end, the lines are "quit", "go" and the position. The fake engine moves at
    // once, so no "stop" comes between them.
    EXPECT_EQ(lines[lines.size() - 3], StartPosition + " moves h2e2 h9g7");
    EXPECT_EQ(lines[lines.size() - 2], c.go);
  }
}

// Ranks 1..10 both ways: the engine is told h3e3 for h2e2 and its h10g8 is h9g7.
TEST(EngineClient, RanksFromOne) {
  zem::testing::TempDir dir;
  const std::string log = dir.file("log.txt");
  EngineConfig config = FakeEngine({"--log", log, "h10g8"});
  config.protocol = Protocol::Uci;
  config.ranksFromOne = true;
  std::unique_ptr<EngineClient> client = MakeEngineClient(config);
  ASSERT_EQ(client->Start(), "");
  MoveRequest request;
  request.fen = std::string(StartFen);
  // The moves cover both ends of the board: a9a8 becomes a10a9, where one rank gets two digits and
  // the other does not, and i0i1 becomes i1i2.
  request.moves = {"h2e2", "a9a8", "i0i1"};
  request.limit = testing::DepthLimit(1);
  const MoveReply reply = client->Search(request, Clock::now() + std::chrono::seconds(10));
  // The reply keeps the engine's word as it was sent, beside the move translated into the runner's
  // own ranks.
  EXPECT_EQ(reply.word, "h10g8");
  EXPECT_EQ(reply.move, "h9g7");
  client->Quit();
  EXPECT_EQ(LinesOf(log)[1], StartPosition + " moves h3e3 a10a9 i1i2");
}

TEST(EngineClient, MoveWordsOfBothRankCounts) {
  // An empty move means that the word is refused. Counting from 0, h10e2 has a rank too many.
  // Counting from 1, a0 and a11 lie off the board, and i10i1 shows that a two-digit rank must not
  // swallow the file after it. Capitals and words that are too short or too long are refused as
  // well.
  const struct {
    bool fromOne;
    const char* word;
    const char* move;
  } cases[] = {
      {false, "h2e2", "h2e2"}, {false, "a0i9", "a0i9"}, {false, "h2e2x", ""}, {false, "j2e2", ""},
      {false, "h10e2", ""},    {false, "h2e", ""},      {false, "H2E2", ""},  {true, "h10g8", "h9g7"},
      {true, "a1a2", "a0a1"},  {true, "a0a1", ""},      {true, "a11a1", ""},  {true, "i10i1", "i9i0"},
  };
  for (const auto& c : cases) {
    EngineConfig config = FakeEngine({});
    config.ranksFromOne = c.fromOne;
    // The client is never started, since the translation needs only the configuration.
    EXPECT_EQ(MakeEngineClient(config)->FromEngineMove(c.word), c.move) << c.word;
  }
}

TEST(EngineClient, InitLinesForOptionsTheEngineDidNotAnnounce) {
  for (const Protocol protocol : {Protocol::Ucci, Protocol::Uci}) {
    EngineConfig config = FakeEngine({});
    config.protocol = protocol;
    // The lines mix UCCI's "setoption NAME VALUE" with UCI's "setoption name NAME", whose names
    // may hold a space, and both dialects get all of them.
    config.initLines = {"setoption usemillisec false", "setoption Hash 64", "setoption name Clear Hash",
                        "setoption name newgame value x", "isready"};
    std::unique_ptr<EngineClient> client = MakeEngineClient(config);
    ASSERT_EQ(client->Start(), "");
    // Only the two options that the engine did not announce are listed, in the order of the lines.
    // The command "isready" sets no option, so it does not count.
    EXPECT_EQ(client->UnannouncedOptions(), (std::vector<std::string>{"Hash", "Clear Hash"}));
  }
}

TEST(EngineClient, ScoresAndDepthOfTheLastInfoLine) {
  // A mate in n counts as 30000 - n, with the sign of the side that mates: "mate 3" is 29997 and
  // "mate -2" is -29998. In the last case the 99 stands after "string", which is free text, so the
  // score stays 12.
  const struct {
    const char* action;
    i32 score;
  } cases[] = {{"score:35:h2e2", 35},
               {"score:cp_-20:h2e2", -20},
               {"score:mate_3:h2e2", 29997},
               {"score:mate_-2:h2e2", -29998},
               {"score:12_string_score_99:h2e2", 12}};
  for (const auto& c : cases) {
    std::unique_ptr<EngineClient> client = MakeEngineClient(FakeEngine({c.action}));
    ASSERT_EQ(client->Start(), "");
    MoveRequest request;
    request.fen = std::string(StartFen);
    request.limit = testing::DepthLimit(1);
    const MoveReply reply = client->Search(request, Clock::now() + std::chrono::seconds(10));
    EXPECT_TRUE(reply.hasScore) << c.action;
    EXPECT_EQ(reply.score, c.score) << c.action;
    EXPECT_EQ(reply.depth, 1) << c.action;
  }
}

// Book lines (depth 0), the other lines of a MultiPV search, bounds and lines of another move
// than the one played give no score.
TEST(EngineClient, ScoreOnlyFromTheSearchOfTheMovePlayed) {
  // The table gives the lines an engine prints before "bestmove h2e2" and what must remain of
  // them. In "bounds" the depth 4 lines are skipped for their upperbound and lowerbound, so 15 at
  // depth 3 stays. A line without a pv is not known to concern another move and counts: "mate 2"
  // gives 29998.
  const struct {
    const char* name;
    const char* lines;
    bool hasScore;
    i32 score, depth;
  } cases[] = {
      {"book line", "info_depth_0_score_68_pv_h2e2", false, 0, 0},
      {"search after the book", "info_depth_0_score_68_pv_b2e2|info_depth_3_score_15_pv_h2e2", true, 15, 3},
      {"bounds",
       "info_depth_3_score_15_pv_h2e2|info_depth_4_score_cp_-400_upperbound_pv_h2e2|"
       "info_depth_4_score_cp_300_lowerbound_pv_h2e2",
       true, 15, 3},
      {"second line", "info_depth_5_multipv_1_score_cp_20_pv_h2e2|info_depth_5_multipv_2_score_cp_-90_pv_b2e2", true,
       20, 5},
      {"another move", "info_depth_5_score_20_pv_h2e2|info_depth_6_score_-35_pv_b2e2", true, 20, 5},
      {"no move given", "info_depth_7_score_mate_2", true, 29998, 7},
  };
  for (const auto& c : cases) {
    // "raw:" lets the fake engine print the given lines as they stand, with "_" for a space and
    // "|" between lines. The final bestmove ends the search.
    std::unique_ptr<EngineClient> client =
        MakeEngineClient(FakeEngine({std::string("raw:") + c.lines + "|bestmove_h2e2"}));
    ASSERT_EQ(client->Start(), "");
    MoveRequest request;
    request.fen = std::string(StartFen);
    request.limit = testing::DepthLimit(1);
    const MoveReply reply = client->Search(request, Clock::now() + std::chrono::seconds(10));
    EXPECT_EQ(reply.move, "h2e2") << c.name;
    EXPECT_EQ(reply.hasScore, c.hasScore) << c.name;
    // Without a score, both numbers must be 0 and not what was read from the line that was left
    // out.
    EXPECT_EQ(reply.score, c.score) << c.name;
    EXPECT_EQ(reply.depth, c.depth) << c.name;
  }
}

// A fixed move time: UCI's "go movetime", and in UCCI, which has none, a search stopped when the
// time is up, so that both dialects think as long.
TEST(EngineClient, FixedMoveTimeAsLongInBothDialects) {
  for (const Protocol protocol : {Protocol::Ucci, Protocol::Uci}) {
    zem::testing::TempDir dir;
    const std::string log = dir.file("log.txt");
    // The UCCI engine moves only when told to stop, so the client has to do the timing. The UCI
    // engine waits 300 ms by itself, as an engine obeying "go movetime 300" would.
    EngineConfig config = FakeEngine({"--log", log, protocol == Protocol::Ucci ? "untilstop:h2e2" : "sleep:300:h2e2"});
    config.protocol = protocol;
    std::unique_ptr<EngineClient> client = MakeEngineClient(config);
    ASSERT_EQ(client->Start(), "");
    MoveRequest request;
    request.fen = std::string(StartFen);
    request.limit.moveTimeMs = 300;
    const MoveReply reply = client->Search(request, Clock::now() + std::chrono::seconds(10));
    EXPECT_EQ(reply.kind, ReplyKind::Move);
    EXPECT_EQ(reply.move, "h2e2");
    EXPECT_GE(reply.elapsedMs, 250);  // not before the time is up (the clock reads whole milliseconds)
    client->Quit();
    const std::vector<std::string> lines = LinesOf(log);
    // After "stop" the client sends "isready". Whatever the engine says before its "readyok" still
    // belongs to the search that was stopped.
    const std::vector<std::string> expected = protocol == Protocol::Ucci
                                                  ? std::vector<std::string>{"go infinite", "stop", "isready", "quit"}
                                                  : std::vector<std::string>{"go movetime 300", "quit"};
    ASSERT_GE(lines.size(), expected.size());
    // Only the end of the log is compared, as the handshake and the position lines before it are
    // the subject of other tests.
    EXPECT_EQ(std::vector<std::string>(lines.end() - std::ptrdiff_t(expected.size()), lines.end()), expected);
  }
}

// A move that comes just after the runner sent "stop": the engine's answer to that stop
// ("nobestmove" from an idle engine) is not taken for its reply to the next search.
TEST(EngineClient, AnswerToALateStopIsNotTheNextReply) {
  // The first search may take 100 ms, but the engine sleeps for 300 before it moves. The stop is
  // thus sent while it is busy, and it reads that line only after its move.
  std::unique_ptr<EngineClient> client = MakeEngineClient(FakeEngine({"sleep:300:h2e2", "h9g7"}));
  ASSERT_EQ(client->Start(), "");
  MoveRequest request;
  request.fen = std::string(StartFen);
  request.limit.moveTimeMs = 100;
  EXPECT_EQ(client->Search(request, Clock::now() + std::chrono::seconds(10)).move, "h2e2");
  request.moves = {"h2e2"};
  const MoveReply next = client->Search(request, Clock::now() + std::chrono::seconds(10));
  // If the leftover answer were taken for the reply, the kind would not be Move. If the second
  // search were given the first one's move again, the next check would see h2e2 instead of h9g7.
  EXPECT_EQ(next.kind, ReplyKind::Move);
  EXPECT_EQ(next.move, "h9g7");
}

}  // namespace
}  // namespace zem::match
