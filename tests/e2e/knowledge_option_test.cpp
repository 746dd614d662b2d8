// The knowledge levels and the network file through the real binary, in both dialects: a bad
// network file is refused with its name and the reason, the engine keeps the network it had and
// goes on answering and playing legal moves at every level.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "eval/nnue/network.h"
#include "tests/book/temp_dir.h"
#include "tests/e2e/uci_game.h"
#include "tests/e2e/uci_mode_session.h"
#include "tests/eval/nnue_test_support.h"

namespace zem::e2e {
namespace {

std::string NetworkBytes(u32 seed, const nnue::NetworkShape& shape = testing::DefaultShape) {
  const std::vector<u8> bytes = nnue::EncodeNetwork(testing::RandomNetwork(seed, shape));
  return {bytes.begin(), bytes.end()};
}

// The lines the engine writes up to "readyok".
std::vector<std::string> LinesUntilReady(EngineProcess& engine) {
  // "isready" serves as a fence: whatever the engine had to say about the options sent before it
  // comes ahead of "readyok".
  engine.Send("isready");
  const auto lines = engine.ReadUntil("readyok");
  return lines.has_value() ? *lines : std::vector<std::string>{"(no readyok)"};
}

// Searches the start position after h2e2 and checks the answer is a legal move.
void ExpectLegalAnswer(EngineProcess& engine, const std::string& context) {
  // The book is off in the callers' fixture, so the answer has to come from a search. The referee
  // below replays h2e2 on its own board to judge the move in the same position.
  engine.Send("position startpos moves h2e2");
  engine.Send("go depth 3");
  const auto lines = ReadSearch(engine);
  // A failed ASSERT returns from this helper only; the calling test goes on with its next step.
  ASSERT_TRUE(lines.has_value()) << context;
  Referee referee;
  ASSERT_TRUE(referee.Play("h2e2"));
  const std::vector<std::string> words = SplitWords(lines->back());
  ASSERT_GE(words.size(), 2u) << context;
  EXPECT_TRUE(referee.IsLegal(words[1])) << context << ": " << lines->back();
}

// Gives each test a running engine with the book off and a valid network file on disk. SetUp does
// not load that file: a test that wants it sends the evalfile option with the path in good.
class KnowledgeOption : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = StartedEngine();
    ASSERT_NE(engine, nullptr);
    engine->Send("setoption usebook false");
    good = dir.write("good.nnue", NetworkBytes(5));
  }

  // Declared before the engine so that it is destroyed after it; members go in reverse order.
  zem::testing::TempDir dir;
  std::unique_ptr<EngineProcess> engine;
  std::string good;
};

TEST_F(KnowledgeOption, EveryLevelPlaysLegalMoves) {
  engine->Send("setoption evalfile " + good);
  // The last word is no level. This dialect passes over it without a message, so "readyok" is
  // still the only line, while the UCI test below expects a complaint about a bad value.
  for (const char* level : {"none", "small", "medium", "large", "bogus"}) {
    engine->Send(std::string("setoption knowledge ") + level);
    EXPECT_EQ(LinesUntilReady(*engine), std::vector<std::string>{"readyok"}) << level;
    ExpectLegalAnswer(*engine, level);
  }
}

// One damaged file: the name to write it under, its contents, and the text the refusal must
// contain.
struct BadNetwork {
  const char* name;
  std::string bytes;
  const char* reason;
};

// Each bad file is refused with its name and reason, the engine keeping `kept` and playing on.
void ExpectRefusedKeeping(EngineProcess& engine, zem::testing::TempDir& dir, std::span<const BadNetwork> bad,
                          const std::string& kept) {
  for (const BadNetwork& b : bad) {
    const std::string path = dir.write(b.name, b.bytes);
    engine.Send("setoption evalfile " + path);
    const std::vector<std::string> lines = LinesUntilReady(engine);
    ASSERT_EQ(lines.size(), 2u) << b.name;
    EXPECT_EQ(lines[0].rfind("info string network file refused: " + path + ": ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(b.reason), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("; keeping " + kept), std::string::npos) << lines[0];
    ExpectLegalAnswer(engine, b.name);
  }
}

TEST_F(KnowledgeOption, ABadFileIsRefusedAndTheNetworkKept) {
  std::string flipped = NetworkBytes(6);
  flipped[5000] = static_cast<char>(flipped[5000] ^ 4);
  std::string magic = NetworkBytes(6);
  magic[1] = 'X';
  const BadNetwork bad[] = {
      {"flipped.nnue", flipped, "checksum mismatch"},
      {"truncated.nnue", NetworkBytes(6).substr(0, 100000), "truncated"},
      {"magic.nnue", magic, "wrong magic"},
  };
  engine->Send("setoption evalfile " + good);
  engine->Send("setoption knowledge large");
  EXPECT_EQ(LinesUntilReady(*engine), std::vector<std::string>{"readyok"});
  ExpectRefusedKeeping(*engine, dir, bad, good);
  engine->Send("setoption evalfile " + dir.file("absent.nnue"));
  const std::vector<std::string> lines = LinesUntilReady(*engine);
  EXPECT_EQ(lines.front().rfind("info string network file refused: " + dir.file("absent.nnue") + ": cannot be read", 0),
            0u)
      << lines.front();
  ExpectLegalAnswer(*engine, "absent file");
}

// A king-bucketed network (format version 2) plays; bad files of that version are refused with
// the reason, and the engine keeps the one it had.
TEST_F(KnowledgeOption, AKingBucketedNetworkPlaysAndBadOnesAreRefused) {
  const std::string king = dir.write("king.nnue", NetworkBytes(7, testing::KingShape));
  engine->Send("setoption evalfile " + king);
  engine->Send("setoption knowledge large");
  EXPECT_EQ(LinesUntilReady(*engine), std::vector<std::string>{"readyok"});
  ExpectLegalAnswer(*engine, "version 2");
  std::string flipped = NetworkBytes(8, testing::KingShape);
  flipped[flipped.size() - 10] = static_cast<char>(flipped[flipped.size() - 10] ^ 4);
  std::string stacks = NetworkBytes(8, testing::KingShape);
  stacks[32] = 9;  // the stack count, no longer that of the architecture hash
  const BadNetwork bad[] = {
      {"flipped2.nnue", flipped, "checksum mismatch"},
      {"truncated2.nnue", NetworkBytes(8, testing::KingShape).substr(0, 35), "36-byte header"},
      {"stacks2.nnue", stacks, "wrong architecture"},
  };
  ExpectRefusedKeeping(*engine, dir, bad, king);
}

// Knowledge large without a network is said once, at the option, and plays the classical
// evaluation; with the built-in network (when the build has one) nothing is said.
TEST_F(KnowledgeOption, LargeWithoutANetworkSaysSoAtTheOption) {
  engine->Send("setoption knowledge large");
  const std::vector<std::string> lines = LinesUntilReady(*engine);
  // The expected output depends on the build: the test asks in its own process and takes null to
  // mean that the engine has no built-in network either.
  if (nnue::DefaultNetwork() == nullptr) {
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("info string knowledge large has no network", 0), 0u) << lines[0];
  } else {
    EXPECT_EQ(lines, std::vector<std::string>{"readyok"});
  }
  ExpectLegalAnswer(*engine, "large, built-in network");
  // Searches once more to check that the notice given at the option is not repeated among the
  // lines of a search.
  engine->Send("go depth 2");
  const auto search = ReadSearch(*engine);
  ASSERT_TRUE(search.has_value());
  for (const std::string& line : *search) EXPECT_EQ(line.find("info string"), std::string::npos) << line;
}

// A search reads only isready, stop, quit and ponderhit: the knowledge options sent during one
// are not applied, and each says so at once rather than vanish; sent again after bestmove, the
// refused file is refused with its reason.
TEST_F(KnowledgeOption, OptionsSentDuringASearchAreIgnoredWithANote) {
  const std::string bad = dir.write("bad.nnue", NetworkBytes(9).substr(0, 5000));
  engine->Send("position startpos moves h2e2");
  engine->Send("go infinite");
  ASSERT_TRUE(engine->ReadUntilPrefix("info ").has_value());
  engine->Send("setoption knowledge medium");
  engine->Send("setoption evalfile " + bad);
  engine->Send("isready");
  const auto during = engine->ReadUntil("readyok");
  ASSERT_TRUE(during.has_value());
  std::vector<std::string> notes;
  for (const std::string& line : *during) {
    if (line.rfind("info string ", 0) == 0) notes.push_back(line);
  }
  const std::string ignored = ": ignored, a search is running; send it again after bestmove";
  EXPECT_EQ(notes, (std::vector<std::string>{"info string setoption knowledge" + ignored,
                                             "info string setoption evalfile" + ignored}));
  engine->Send("stop");
  const auto search = ReadSearch(*engine);
  ASSERT_TRUE(search.has_value());
  engine->Send("setoption evalfile " + bad);
  const std::vector<std::string> after = LinesUntilReady(*engine);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].rfind("info string network file refused: " + bad + ": truncated", 0), 0u) << after[0];
}

TEST(UciKnowledgeOption, ABadFileIsRefusedAndLargePlays) {
  zem::testing::TempDir dir;
  auto engine = StartedUciEngine();
  ASSERT_NE(engine, nullptr);
  const std::string bad = dir.write("bad.nnue", NetworkBytes(7).substr(0, 5000));
  engine->Send("setoption name EvalFile value " + bad);
  engine->Send("isready");
  const auto refused = engine->ReadUntil("readyok");
  ASSERT_TRUE(refused.has_value());
  ASSERT_EQ(refused->size(), 2u);
  EXPECT_EQ(refused->front().rfind("info string EvalFile: network file refused: " + bad + ": truncated", 0), 0u)
      << refused->front();
  const std::string good = dir.write("good.nnue", NetworkBytes(8));
  engine->Send("setoption name EvalFile value " + good);
  engine->Send("setoption name Knowledge value large");
  // Sent behind two valid settings and ahead of a single "isready": the two lines expected below
  // are the complaint about "huge" and "readyok", so the good file and "large" must pass in
  // silence.
  engine->Send("setoption name Knowledge value huge");
  engine->Send("isready");
  const auto applied = engine->ReadUntil("readyok");
  ASSERT_TRUE(applied.has_value());
  ASSERT_EQ(applied->size(), 2u);
  EXPECT_EQ(applied->front().rfind("info string Knowledge: the value must be one of", 0), 0u) << applied->front();
  engine->Send("position startpos moves h2e2");
  engine->Send("go depth 3");
  const auto search = ReadUciSearch(*engine);
  ASSERT_TRUE(search.has_value());
  Referee referee;
  ASSERT_TRUE(referee.Play("h2e2"));
  EXPECT_TRUE(referee.IsLegal(BestMoveOf(search->back()).move)) << search->back();
}

}  // namespace
}  // namespace zem::e2e
