/*
 * Checks the default EngineSettings, the rule for the default book path, and the option lines that
 * AnnounceOptions writes to a channel. The announcement is captured through a pipe and compared as
 * one string, so wording, order and line ends all count.
 */
#include "protocol/settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "protocol/text_channel.h"

namespace zem {
namespace {

TEST(SettingsTest, Defaults) {
  const EngineSettings s;
  EXPECT_TRUE(s.useMillisec);
  EXPECT_TRUE(s.useBook);
  // A single true flag among these fails the check, without telling which one it was.
  EXPECT_FALSE(s.quitRequested || s.ponder || s.drawOffered || s.batch || s.debug || s.pruning ||
               s.idleSleep);
  EXPECT_EQ(s.pruningLevel, PruningNone);
}

TEST(SettingsTest, DefaultBookPathRule) {
  struct Case {
    const char* executable;
    const char* directory;
    const char* path;
  };
  const Case cases[] = {
      {"/c/e/engine.exe", "/w", "/w/engine.DAT"},
      {"/c/e/engine.exe", "/w/", "/w/engine.DAT"},
      {"/opt/bin/zem", "/home/u/my.games", "/home/u/my.games/zem.DAT"},  // no dot in the name
      {"/opt/v1.2/zem", "/w", "/w/zem.DAT"},
      {"/opt/zem.test.bin", "/w", "/w/zem.test.DAT"},
      {"/opt/zem", "", "/zem.DAT"},
      {"", "/w", "/w/.DAT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BookPathFor(MxStringW::FromAscii(c.executable), MxStringW::FromAscii(c.directory)).ToUtf8(),
              c.path)
        << c.executable << " in " << c.directory;
  }
}

TEST(SettingsTest, TheDefaultBookPathUsesThisProcess) {
  const MxStringW exe = ExecutablePath();
  ASSERT_FALSE(exe.IsEmpty());
  const MxStringW name = exe.Mid(exe.ReverseFind(u'/') + 1);
  MxStringW expected = WorkingDirectory();
  expected.EnsureTrailingSeparator();
  expected.Append(name);  // test programs carry no extension
  expected.Append(u".DAT");
  EXPECT_EQ(DefaultBookPath(), expected);
}

TEST(SettingsTest, AnnouncedOptionLines) {
  int out[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  {
    // The block matters: the read loop below ends when no write end of the pipe is open, and the
    // test never closes out[1] itself, so it relies on the channel to give it up on destruction.
    // Nothing reads until then, so both announcements must fit in the pipe's buffer.
    TextChannel channel;
    ASSERT_TRUE(channel.Open(::open("/dev/null", O_RDONLY | O_CLOEXEC), out[1]));
    EngineSettings settings;
    settings.bookPath = u"/w/zem.DAT";
    AnnounceOptions(channel, settings);
    // The second announcement shows that the printed defaults are the current settings, not fixed
    // text.
    settings.useMillisec = false;
    settings.useBook = false;
    AnnounceOptions(channel, settings);
  }
  std::string text;
  char bytes[1024];
  ssize_t n;
  while ((n = ::read(out[0], bytes, sizeof bytes)) > 0) text.append(bytes, std::size_t(n));
  ::close(out[0]);
  // These four lines are the same in both announcements, as the settings they show are not changed
  // in between.
  const std::string tail =
      "option bookfiles type string default /w/zem.DAT\n"
      "option hashsize type spin min 0 max 1048576 default 0\n"
      "option newgame type button\n"
      "option pruning type combo var none var small var medium var large default none\n";
  EXPECT_EQ(text,
            "option usemillisec type check default true\n"
            "option usebook type check default true\n" + tail +
            "option usemillisec type check default false\n"
            "option usebook type check default false\n" + tail);
}

}  // namespace
}  // namespace zem
