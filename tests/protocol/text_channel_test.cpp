/*
 * Drives a TextChannel through two real pipes, one carrying the controller's input and one
 * collecting the output. Tests write raw bytes and then ask for lines one at a time; ReadLine
 * hands back a trimmed, complete line or reports that there is none yet, and a partial line is
 * kept for a later call. The end of the input and a failed write both turn into a quit line, after
 * which AtEnd holds.
 */
#include "protocol/text_channel.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "tests/fuzz/channel_pipes.h"

namespace zem {
namespace {

// A channel over two pipes; the test writes the controller's side.
class TextChannelTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pipes.Open()); }
  void Feed(const std::string& bytes) {
    ASSERT_EQ(::write(pipes.feed, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  void CloseFeed() { pipes.CloseFeed(); }
  // The next line, or "<none>".
  std::string Next() {
    // A false return covers both an unfinished line and a finished input, so tests that need to
    // tell them apart ask AtEnd as well.
    MxStringW line;
    return channel.ReadLine(line) ? line.ToUtf8() : "<none>";
  }

  fuzz::ChannelPipes pipes;
  // A reference into pipes, hence declared after it.
  TextChannel& channel = pipes.channel;
};

TEST_F(TextChannelTest, LinesAreTrimmedAndBothTerminatorsWork) {
  Feed("isready\r\n  isready  \n\tstop\t\r\n");
  EXPECT_EQ(Next(), "isready");
  EXPECT_EQ(Next(), "isready");
  EXPECT_EQ(Next(), "stop");
  EXPECT_EQ(Next(), "<none>");
}

TEST_F(TextChannelTest, BlankLinesAreNeverSeen) {
  Feed("\n\n   \nucci\n");
  EXPECT_EQ(Next(), "ucci");
  EXPECT_EQ(Next(), "<none>");
}

TEST_F(TextChannelTest, AnUnterminatedLineWaitsForItsLineFeed) {
  Feed("stop");
  EXPECT_EQ(Next(), "<none>");
  Feed("\n");
  EXPECT_EQ(Next(), "stop");
}

TEST_F(TextChannelTest, APartialLineIsCompletedByALaterChunk) {
  Feed("\nposition startpos mo");
  EXPECT_EQ(Next(), "<none>");
  Feed("ves h2e2\n");
  EXPECT_EQ(Next(), "position startpos moves h2e2");
}

TEST_F(TextChannelTest, TwoLinesOfOneChunkComeFromTwoCalls) {
  Feed("ucci\nisready\n");
  EXPECT_EQ(Next(), "ucci");
  EXPECT_EQ(Next(), "isready");  // from what is pending: the pipe is empty by now
  EXPECT_EQ(Next(), "<none>");
}

TEST_F(TextChannelTest, OnlyTheCarriageReturnBeforeTheLineFeedGoes) {
  Feed("a\rb\r\n");
  EXPECT_EQ(Next(), "a\rb");
}

TEST_F(TextChannelTest, ABurstLargerThanOneChunkIsReadInFull) {
  std::string burst;
  for (int i = 0; i < 3000; ++i) burst += "isready\n";  // 24000 bytes
  const std::string longLine = "banmoves " + std::string(10000, 'x');
  burst += longLine + "\n";
  // The burst is 24000 + 10010 = 34010 bytes, written before anything is read, so it must fit in
  // the pipe or the write would block.
  Feed(burst);
  int lines = 0;
  std::string line;
  while ((line = Next()) == "isready") ++lines;
  EXPECT_EQ(lines, 3000);
  EXPECT_EQ(line, longLine);
}

TEST_F(TextChannelTest, ACharacterSplitAcrossReadsIsKept) {
  // U+4E2D is E4 B8 AD in UTF-8; the pipe is drained between its second and third byte.
  Feed("setoption bookfiles /b/\xE4\xB8");
  EXPECT_EQ(Next(), "<none>");
  Feed("\xAD.dat\n");
  MxStringW expected(u"setoption bookfiles /b/\u4E2D.dat");
  EXPECT_EQ(Next(), expected.ToUtf8());
}

TEST_F(TextChannelTest, AZeroByteIsDroppedAlone) {
  // The length is given because the zero byte would end a plain C string: 8 + 6 + 8 = 22 bytes.
  Feed(std::string("isready\nab\0cd\nisready\n", 22));
  EXPECT_EQ(Next(), "isready");
  EXPECT_EQ(Next(), "abcd");
  EXPECT_EQ(Next(), "isready");
}

TEST_F(TextChannelTest, InvalidBytesBecomeReplacementCharacters) {
  Feed("go\xFF\xFE depth 3\n");
  const MxStringW expected(u"go\uFFFD\uFFFD depth 3");
  EXPECT_EQ(Next(), expected.ToUtf8());
}

TEST_F(TextChannelTest, TheEndOfInputActsAsAFinalQuit) {
  Feed("ucci\nisready");  // the last line has no line feed
  CloseFeed();
  EXPECT_EQ(Next(), "ucci");
  // The unterminated isready is still to come, and the end is not reported before quit has been
  // handed out.
  EXPECT_FALSE(channel.AtEnd());
  EXPECT_EQ(Next(), "isready");
  EXPECT_EQ(Next(), "quit");
  EXPECT_TRUE(channel.AtEnd());
  EXPECT_EQ(Next(), "<none>");
}

TEST_F(TextChannelTest, AnEmptyInputEndsWithQuitAlone) {
  Feed("\n  \n");
  CloseFeed();
  EXPECT_EQ(Next(), "quit");
  EXPECT_EQ(Next(), "<none>");
}

TEST_F(TextChannelTest, WriteLineEndsWithOneLineFeed) {
  ASSERT_TRUE(channel.WriteLine(u"readyok"));
  char bytes[64];
  const ssize_t n = ::read(pipes.collect, bytes, sizeof bytes);
  EXPECT_EQ(std::string(bytes, std::size_t(n > 0 ? n : 0)), "readyok\n");
}

TEST_F(TextChannelTest, ALostOutputEndsTheSession) {
  Feed("isready\ngo depth 5\n");
  ::close(pipes.collect);
  pipes.collect = -1;
  // With the read end closed the write fails with EPIPE; SIGPIPE must not end the process if the
  // test is to get any further.
  EXPECT_FALSE(channel.WriteLine(u"readyok"));
  EXPECT_EQ(Next(), "quit");  // nothing can be answered any more
  EXPECT_TRUE(channel.AtEnd());
}

TEST(TextChannelUnopenedTest, AClosedChannelHasNoLine) {
  TextChannel channel;
  MxStringW line;
  EXPECT_FALSE(channel.ReadLine(line));
  EXPECT_FALSE(channel.AtEnd());
}

}  // namespace
}  // namespace zem
