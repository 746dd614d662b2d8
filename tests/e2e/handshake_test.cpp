/*
 * Starts a fresh engine process for each test, sends it lines as a controller would and checks the
 * text that comes back. Replies are read in the order they were written, so expecting one reply
 * next also shows that nothing was said before it; the tests of silence rest on this. Commands
 * count only after the "ucci" handshake, which a test either sends itself or leaves to Handshake.
 */
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/e2e/engine_process.h"
#include "tests/e2e/session_helpers.h"

namespace zem::e2e {
namespace {

TEST(HandshakeTest, UcciIsAnsweredWithIdentificationOptionsAndUcciok) {
  EngineProcess engine;
  ASSERT_TRUE(engine.Started());
  ASSERT_TRUE(engine.Send("ucci"));
  const auto lines = engine.ReadUntil("ucciok");
  ASSERT_TRUE(lines.has_value());
  // The whole reply is compared, so an option line added, dropped or moved fails here unless
  // HandshakeLines agrees.
  EXPECT_EQ(*lines, HandshakeLines());
}

TEST(HandshakeTest, NothingBeforeUcciIsAnswered) {
  EngineProcess engine;
  for (const char* line : {"isready", "stop", "quit", "position startpos", "go depth 1", "ucci"}) {
    ASSERT_TRUE(engine.Send(line));
  }
  EXPECT_EQ(engine.ReadLine(), "id name ZEM");  // "quit" before "ucci" did not end the engine
  ASSERT_TRUE(engine.ReadUntil("ucciok"));
  engine.Send("isready");
  EXPECT_EQ(engine.ReadLine(), "readyok");
}

TEST(HandshakeTest, OtherLinesAreConsumedSilently) {
  EngineProcess engine;
  ASSERT_TRUE(Handshake(engine));
  // "isready" has to stay last: a reply to a line before it, the second "ucci" included, would be
  // read in place of "readyok".
  for (const char* line :
       {"ucci", "hello world", "probe", "info depth 1", "setoption hashsize 32", "setoption drawmoves 100",
        "position startpos moves h2e2", "banmoves a0a1", "bestmove h2e2", "isready"}) {
    ASSERT_TRUE(engine.Send(line));
  }
  EXPECT_EQ(engine.ReadLine(), "readyok");
}

TEST(HandshakeTest, StopWithoutASearchAnswersNoBestMove) {
  EngineProcess engine;
  ASSERT_TRUE(Handshake(engine));
  engine.Send("stop");
  EXPECT_EQ(engine.ReadLine(), "nobestmove");
}

TEST(HandshakeTest, QuitAnswersByeAndExitsWithZero) {
  EngineProcess engine;
  ASSERT_TRUE(Handshake(engine));
  engine.Send("quit");
  EXPECT_EQ(engine.ReadToEnd(), std::vector<std::string>{"bye"});
  const auto status = engine.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->CleanExit()) << "code " << status->code << " signal " << status->signal;
}

TEST(HandshakeTest, ProtocolWordsIgnoreLetterCase) {
  EngineProcess engine;
  engine.Send("UCCI");
  ASSERT_TRUE(engine.ReadUntil("ucciok"));
  engine.Send("IsReady");
  EXPECT_EQ(engine.ReadLine(), "readyok");
  engine.Send("QUIT");
  EXPECT_EQ(engine.ReadLine(), "bye");
  EXPECT_TRUE(engine.WaitForExit()->CleanExit());
}

TEST(HandshakeTest, TheDefaultBookPathKeepsDotsOfDirectories) {
  // mkdtemp writes the name it made over the X's, so this must be a writable array; the final
  // rmdir needs that name.
  char pattern[] = "/tmp/zem_e2e_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  // The dot stands in a directory name here, so a path cut at its first dot would lose the rest.
  const std::string directory = CanonicalDirectory(pattern) + "/my.games";
  ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0);
  // A book in the working directory comes before the one beside the engine.
  const std::string book = directory + "/zem.DAT";
  std::fclose(std::fopen(book.c_str(), "wb"));
  {
    EngineLaunch launch;
    launch.workingDirectory = directory;
    EngineProcess engine(launch);
    engine.Send("ucci");
    const auto lines = engine.ReadUntil("ucciok");
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(*lines, HandshakeLines(book));
    EXPECT_EQ((*lines)[7], "option bookfiles type string default " + EngineSidePath(directory + "/zem.DAT"));
    engine.Send("quit");
    EXPECT_TRUE(engine.WaitForExit()->CleanExit());
  }
  ::unlink(book.c_str());
  ::rmdir(directory.c_str());
  ::rmdir(pattern);
}

}  // namespace
}  // namespace zem::e2e
