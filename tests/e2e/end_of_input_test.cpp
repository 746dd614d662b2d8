/*
 * Checks that the engine exits with code 0 when its input ends or its output is closed, with input
 * from a pipe, a file or a terminal. Each test starts its own process. The tests that end the
 * input compare the replies up to the final bye and then wait for the exit. Those that close the
 * output can read no further replies, so they judge by the exit status.
 */
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/e2e/engine_process.h"
#include "tests/e2e/session_helpers.h"

namespace zem::e2e {
namespace {

void ExpectCleanExitWithin(EngineProcess& engine, int timeoutMs) {
  const auto status = engine.WaitForExit(timeoutMs);
  // A failed ASSERT leaves this helper before the empty status is read, but the calling test goes
  // on.
  ASSERT_TRUE(status.has_value()) << "still running after " << timeoutMs << " ms";
  EXPECT_TRUE(status->CleanExit()) << "code " << status->code << " signal " << status->signal;
}

TEST(EndOfInputTest, ClosingTheInputActsAsQuit) {
  EngineProcess engine;
  ASSERT_TRUE(Handshake(engine));
  engine.CloseInput();
  EXPECT_EQ(engine.ReadToEnd(), std::vector<std::string>{"bye"});
  ExpectCleanExitWithin(engine, ExitWithinMs);
}

TEST(EndOfInputTest, ClosingTheInputBeforeUcciEndsTheEngineToo) {
  EngineProcess engine;
  engine.Send("isready");
  engine.CloseInput();
  // No readyok is expected, because isready came before ucci.
  EXPECT_EQ(engine.ReadToEnd(), std::vector<std::string>{"bye"});
  ExpectCleanExitWithin(engine, ExitWithinMs);
}

TEST(EndOfInputTest, ALastLineWithoutLineFeedIsStillACommand) {
  EngineProcess engine;
  ASSERT_TRUE(Handshake(engine));
  engine.SendRaw("isready");
  engine.CloseInput();
  EXPECT_EQ(engine.ReadToEnd(), (std::vector<std::string>{"readyok", "bye"}));
  ExpectCleanExitWithin(engine, ExitWithinMs);
}

TEST(EndOfInputTest, CommandsCanComeFromAFile) {
  char name[] = "/tmp/zem_commands_XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  const std::string commands = "isready\nucci\nisready\r\nstop\n";
  ASSERT_EQ(::write(fd, commands.data(), commands.size()), ssize_t(commands.size()));
  ::close(fd);
  EngineLaunch launch;
  launch.inputFile = name;
  EngineProcess engine(launch);
  // The isready ahead of ucci gets no reply; after the handshake lines the one ending in a
  // carriage return gives readyok, stop with no search running gives nobestmove, and the end of
  // the file gives bye.
  std::vector<std::string> expected = HandshakeLines();
  expected.insert(expected.end(), {"readyok", "nobestmove", "bye"});
  EXPECT_EQ(engine.ReadToEnd(), expected);
  ExpectCleanExitWithin(engine, ExitWithinMs);
  ::unlink(name);
}

TEST(EndOfInputTest, CommandsCanBeTypedOnATerminal) {
  EngineLaunch launch;
  launch.terminal = true;
  EngineProcess engine(launch);
  ASSERT_TRUE(engine.Started());
  ASSERT_TRUE(Handshake(engine));
  engine.Send("isready");
  EXPECT_EQ(engine.ReadLine(), "readyok");
  engine.CloseInput();  // the end-of-file key
  EXPECT_EQ(engine.ReadLine(), "bye");
  ExpectCleanExitWithin(engine, ExitWithinMs);
}

TEST(EndOfInputTest, AClosedOutputDoesNotKillTheEngine) {
  EngineProcess engine;
  ASSERT_TRUE(Handshake(engine));
  engine.CloseOutput();
  engine.Send("isready");  // the reply meets a closed pipe
  engine.Send("isready");
  const auto status = engine.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "the engine went on without an output";
  // The engine is spawned with SIGPIPE at its default action, so dying of the broken pipe would
  // show here as a signal.
  EXPECT_EQ(status->signal, 0);
  EXPECT_TRUE(status->CleanExit()) << "code " << status->code;
}

TEST(EndOfInputTest, AClosedOutputBeforeAnyReplyDoesNotKillTheEngine) {
  EngineProcess engine;
  engine.CloseOutput();
  // Sent only after the output is closed, so even the first reply has no reader.
  engine.Send("ucci");
  const auto status = engine.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->CleanExit()) << "code " << status->code << " signal " << status->signal;
}

}  // namespace
}  // namespace zem::e2e
