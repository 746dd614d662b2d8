#include "protocol/ucci_options.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "board/tables.h"
#include "protocol/engine_session.h"
#include "protocol/text_channel.h"

namespace zem {
namespace {

TEST(UcciOptionsTest, Defaults) {
  const EngineSettings s;
  EXPECT_TRUE(s.useBook);
  EXPECT_EQ(s.pruningLevel, PruningLarge);
  buildTables();
  const auto session = std::make_unique<EngineSession>();
  EXPECT_TRUE(session->useMillisec);
  EXPECT_FALSE(session->quitRequested || session->search.ponder || session->drawOffered || session->batch);
}

TEST(UcciOptionsTest, AnnouncedOptionLines) {
  int out[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  {
    TextChannel channel;
    ASSERT_TRUE(channel.Open(::open("/dev/null", O_RDONLY | O_CLOEXEC), out[1]));
    EngineSettings settings;
    settings.bookPath = u"/w/zem.DAT";
    AnnounceUcciOptions(channel, settings, true);
    settings.useBook = false;
    AnnounceUcciOptions(channel, settings, false);
  }
  std::string text;
  char bytes[1024];
  ssize_t n;
  while ((n = ::read(out[0], bytes, sizeof bytes)) > 0) text.append(bytes, std::size_t(n));
  ::close(out[0]);
  const std::string tail =
      "option bookfiles type string default /w/zem.DAT\n"
      "option hashsize type spin min 0 max 1048576 default 0\n"
      "option newgame type button\n"
      "option pruning type combo var none var small var medium var large default large\n";
  EXPECT_EQ(text,
            "option usemillisec type check default true\n"
            "option usebook type check default true\n" + tail +
            "option usemillisec type check default false\n"
            "option usebook type check default false\n" + tail);
}

}  // namespace
}  // namespace zem
