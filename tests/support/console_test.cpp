/*
 * Exercises MxConsole over real descriptors, with pipes for nearly every case and a temporary file
 * for one. A test feeds bytes into the console's input and checks what PeekInput and ReadChunk
 * report, or calls WriteText and reads the bytes back at the far end. Input goes in as UTF-8 bytes
 * and is compared as UTF-16 text, so decoding is covered too.
 */
#include "support/console.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace zem {
namespace {

// A console whose input is the read end of one pipe and whose output the write end of another;
// the test holds the other two ends.
struct PipeConsole {
  MxConsole console;
  int feed = -1;     // the test writes the console's input here
  int collect = -1;  // the test reads the console's output here

  PipeConsole() {
    // Process-wide: a write to a pipe with no reader then returns an error instead of killing the
    // test run.
    std::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    // Aborts because gtest's ASSERT macros return from the function, which a constructor does not
    // allow.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) std::abort();
    feed = in[1];
    collect = out[0];
    // The fixture keeps no record of in[0] and out[1]; closing them is left to the console.
    if (!console.Open(in[0], out[1], 0, 0)) std::abort();
  }
  ~PipeConsole() {
    console.Close();
    if (feed >= 0) ::close(feed);
    if (collect >= 0) ::close(collect);
  }
  void Feed(const std::string& bytes) const {
    ASSERT_EQ(::write(feed, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  void CloseFeed() {
    ::close(feed);
    // Keeps the destructor from closing the same number again, which could by then belong to
    // another descriptor.
    feed = -1;
  }
  // Does a single read of at most 256 bytes, which waits while the pipe is empty, so call it only
  // after something was written.
  std::string Collect() const {
    char bytes[256];
    const ssize_t n = ::read(collect, bytes, sizeof bytes);
    return n > 0 ? std::string(bytes, std::size_t(n)) : std::string();
  }
};

TEST(ConsoleTest, OpenRefusesDescriptorsThatAreNotOpen) {
  MxConsole console;
  EXPECT_FALSE(console.Open(-1, 1, 0, 0));
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_FALSE(console.Open(fd, 1, 0, 0));  // a closed descriptor
  EXPECT_FALSE(console.IsOpen());
  EXPECT_EQ(console.PeekInput(), MxConsole::CannotTell);
}

TEST(ConsoleTest, PeekSaysWhetherBytesWait) {
  PipeConsole pipes;
  EXPECT_EQ(pipes.console.PeekInput(), MxConsole::NoInput);
  pipes.Feed("ucci\n");
  EXPECT_EQ(pipes.console.PeekInput(), MxConsole::InputWaiting);
  MxStringW text;
  ASSERT_TRUE(pipes.console.ReadChunk(text, 4096));
  EXPECT_EQ(text, u"ucci\n");
  EXPECT_EQ(pipes.console.PeekInput(), MxConsole::NoInput);
}

TEST(ConsoleTest, AChunkIsAtMostTheCount) {
  PipeConsole pipes;
  pipes.Feed("abcdefgh");
  MxStringW text;
  ASSERT_TRUE(pipes.console.ReadChunk(text, 3));
  EXPECT_EQ(text, u"abc");
  ASSERT_TRUE(pipes.console.ReadChunk(text, 100));
  EXPECT_EQ(text, u"defgh");
  // A count of zero is refused and also clears the text left by the previous read.
  EXPECT_FALSE(pipes.console.ReadChunk(text, 0));
  EXPECT_TRUE(text.IsEmpty());
}

TEST(ConsoleTest, TheEndOfInputIsReadAndRemembered) {
  PipeConsole pipes;
  pipes.Feed("quit");
  pipes.CloseFeed();
  MxStringW text;
  ASSERT_EQ(pipes.console.PeekInput(), MxConsole::InputWaiting);
  ASSERT_TRUE(pipes.console.ReadChunk(text, 4096));
  EXPECT_EQ(text, u"quit");
  // Reading the last four bytes does not reveal the end; only the next read, which succeeds with
  // empty text, sets InputEnded.
  EXPECT_FALSE(pipes.console.InputEnded());
  ASSERT_EQ(pipes.console.PeekInput(), MxConsole::InputWaiting);  // hang-up: a read returns at once
  ASSERT_TRUE(pipes.console.ReadChunk(text, 4096));
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_TRUE(pipes.console.InputEnded());
  EXPECT_EQ(pipes.console.PeekInput(), MxConsole::NoInput);
}

TEST(ConsoleTest, ASplitCharacterIsCompletedByTheNextRead) {
  PipeConsole pipes;
  // The first two of the three bytes E4 B8 AD, which encode U+4E2D; they must be held back until
  // AD arrives.
  pipes.Feed("a\xE4\xB8");
  MxStringW text;
  ASSERT_TRUE(pipes.console.ReadChunk(text, 4096));
  EXPECT_EQ(text, u"a");
  pipes.Feed("\xAD\n");
  ASSERT_TRUE(pipes.console.ReadChunk(text, 4096));
  EXPECT_EQ(text, u"\u4E2D\n");
}

TEST(ConsoleTest, ZeroBytesAreDroppedNotTheRestOfTheChunk) {
  PipeConsole pipes;
  // The explicit length 22 (8 + 1 + 5 + 8) is needed, since a plain literal would end at the zero
  // byte.
  pipes.Feed(std::string("isready\n\0junk\nisready\n", 22));
  MxStringW text;
  ASSERT_TRUE(pipes.console.ReadChunk(text, 4096));
  EXPECT_EQ(text, u"isready\njunk\nisready\n");
}

TEST(ConsoleTest, WriteTextPutsOutExactlyTheBytes) {
  PipeConsole pipes;
  ASSERT_TRUE(pipes.console.WriteText(u"readyok\n"));
  EXPECT_EQ(pipes.Collect(), "readyok\n");
  EXPECT_TRUE(pipes.console.WriteText(MxStringW()));
}

TEST(ConsoleTest, WritingToAClosedOutputFailsWithoutASignal) {
  PipeConsole pipes;
  ::close(pipes.collect);
  pipes.collect = -1;
  EXPECT_FALSE(pipes.console.WriteText(u"bye\n"));
  EXPECT_TRUE(pipes.console.OutputLost());
}

TEST(ConsoleTest, LongWritesAreCompletedOnANonBlockingOutput) {
  PipeConsole pipes;
  int out[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  ::fcntl(out[1], F_SETFL, O_NONBLOCK);
  MxConsole console;
  // The input is never read here; the duplicate leaves pipes.feed for the fixture to close.
  ASSERT_TRUE(console.Open(::dup(pipes.feed), out[1], 0, 0));
  // More than a Linux pipe holds by default (65536 bytes), so the non-blocking write fills it and
  // has to carry on as the reader drains it.
  const std::string expected(300000, 'x');
  std::string received;
  std::thread reader([&] {
    char bytes[8192];
    ssize_t n;
    while ((n = ::read(out[0], bytes, sizeof bytes)) > 0) received.append(bytes, std::size_t(n));
  });
  EXPECT_TRUE(console.WriteText(MxStringW::FromAscii(expected.c_str())));
  // Must come before the join: the reader's loop ends only once the write end is closed.
  console.Close();
  reader.join();
  ::close(out[0]);
  EXPECT_EQ(received.size(), expected.size());
}

TEST(ConsoleTest, AFileCanBeTheInput) {
  char name[] = "/tmp/zem_console_XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "ucci\nquit\n", 10), 10);
  ::lseek(fd, 0, SEEK_SET);
  ::unlink(name);
  MxConsole console;
  ASSERT_TRUE(console.Open(fd, ::dup(STDERR_FILENO), 0, 0));
  // In chunks of 4 the ten bytes arrive as 4, 4 and 2; one more, empty read then marks the end and
  // stops the loop.
  MxStringW text, all;
  while (console.PeekInput() == MxConsole::InputWaiting && console.ReadChunk(text, 4)) all.Append(text);
  EXPECT_EQ(all, u"ucci\nquit\n");
  EXPECT_TRUE(console.InputEnded());
}

}  // namespace
}  // namespace zem
