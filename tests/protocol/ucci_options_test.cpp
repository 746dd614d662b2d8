/*
 * Checks the default engine settings and the exact option lines written in reply to "ucci". The
 * announcing tests fill Announced records, AnnouncedText has AnnounceUcciOptions write them
 * through a TextChannel into a pipe and hands back the bytes, and OptionLine cuts a single line
 * out of that text. The expected strings are compared whole, line feeds included, so a change in
 * wording, spacing or value order shows up here.
 */
#include "protocol/ucci_options.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/tables.h"
#include "protocol/engine_session.h"
#include "protocol/text_channel.h"
#include "search/thread_pool.h"

namespace zem {
namespace {

TEST(UcciOptionsTest, Defaults) {
  const EngineSettings s;
  EXPECT_TRUE(s.useBook);
  EXPECT_EQ(s.pruningLevel, PruningLarge);
  EXPECT_EQ(s.knowledgeLevel, KnowledgeLarge);
  buildTables();
  const auto session = std::make_unique<EngineSession>();
  EXPECT_TRUE(session->useMillisec);
  // The three flags are joined, so a failure says that at least one of them is set but not which.
  EXPECT_FALSE(session->quitRequested || session->search.ponder || session->batch);
}

// The values the "ucci" reply shows.
struct Announced {
  EngineSettings settings;
  // Kept beside the settings because AnnounceUcciOptions takes it as a separate argument; in a
  // session it is a member of EngineSession.
  bool useMillisec = true;
};

// What AnnounceUcciOptions writes for each of the values in turn.
std::string AnnouncedText(const std::vector<Announced>& each) {
  int out[2];
  // A failed setup gives an empty text, which matches none of the expected lines, so the calling
  // test fails.
  if (::pipe2(out, O_CLOEXEC) != 0) return "";
  {
    // The block ends the channel's life before the reading starts. The read loop stops only at end
    // of file, which needs the pipe's write end closed, and nothing else here closes out[1].
    TextChannel channel;
    if (!channel.Open(::open("/dev/null", O_RDONLY | O_CLOEXEC), out[1])) return "";
    for (const Announced& a : each) AnnounceUcciOptions(channel, a.settings, a.useMillisec);
  }
  std::string text;
  char bytes[1024];
  // Signed, so that the -1 of a failed read ends the loop just as the 0 at end of file does.
  ssize_t n;
  while ((n = ::read(out[0], bytes, sizeof bytes)) > 0) text.append(bytes, std::size_t(n));
  ::close(out[0]);
  return text;
}

// The option line that starts with `option WORD`, with its line feed.
std::string OptionLine(const std::string& text, const std::string& word) {
  // The space after the word keeps a longer option name from matching. With several replies in the
  // text, the last one is found.
  const std::size_t at = text.rfind("option " + word + " ");
  return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) + 1 - at);
}

// The level chosen leads the combo's values: an adapter that drops "default" takes the first.
TEST(UcciOptionsTest, TheLevelCombosListTheirDefaultFirst) {
  struct Case {
    // A pointer to member lets one table drive both level fields. Only the chosen level is set:
    // pruningLevel keeps its default, yet the line must show the chosen value.
    i32 EngineSettings::*level;
    i32 value;
    const char* expected;
  };
  const Case cases[] = {
      {&EngineSettings::chosenPruningLevel, PruningNone,
       "option pruning type combo var none var small var medium var large default none\n"},
      {&EngineSettings::chosenPruningLevel, PruningSmall,
       "option pruning type combo var small var none var medium var large default small\n"},
      {&EngineSettings::chosenPruningLevel, PruningLarge,
       "option pruning type combo var large var none var small var medium default large\n"},
      {&EngineSettings::chosenKnowledgeLevel, KnowledgeNone,
       "option knowledge type combo var none var small var medium var large default none\n"},
      {&EngineSettings::chosenKnowledgeLevel, KnowledgeMedium,
       "option knowledge type combo var medium var none var small var large default medium\n"},
      {&EngineSettings::chosenKnowledgeLevel, KnowledgeLarge,
       "option knowledge type combo var large var none var small var medium default large\n"},
  };
  for (const Case& c : cases) {
    Announced announced;
    announced.settings.*c.level = c.value;
    const std::string word = c.level == &EngineSettings::chosenPruningLevel ? "pruning" : "knowledge";
    EXPECT_EQ(OptionLine(AnnouncedText({announced}), word), c.expected) << word << " " << c.value;
  }
}

TEST(UcciOptionsTest, TheNetworkFileInForceIsShown) {
  Announced announced;
  // The path holds a space, which must reach the line unquoted and unescaped.
  announced.settings.networkFile = u"/n/my net.nnue";
  EXPECT_EQ(OptionLine(AnnouncedText({announced}), "evalfile"), "option evalfile type string default /n/my net.nnue\n");
}

TEST(UcciOptionsTest, TheThreadsInForceAreShown) {
  Announced announced;
  announced.settings.threads = 3;
  // The maximum depends on the machine, so the expected line is built at run time.
  EXPECT_EQ(OptionLine(AnnouncedText({announced}), "threads"),
            "option threads type spin min 1 max " + std::to_string(HardwareThreads()) + " default 3\n");
}

TEST(UcciOptionsTest, AnnouncedOptionLines) {
  Announced announced;
  announced.settings.bookPath = u"/w/zem.DAT";
  // Copied after the book path is set, so both replies share the same tail and differ only in the
  // two check options.
  Announced changed = announced;
  changed.useMillisec = false;
  changed.settings.useBook = false;
  const std::string text = AnnouncedText({announced, changed});
  const std::string tail =
      "option bookfiles type string default /w/zem.DAT\n"
      "option hashsize type spin min 0 max 1048576 default 0\n"
      "option newgame type button\n"
      "option pruning type combo var large var none var small var medium default large\n"
      "option knowledge type combo var large var none var small var medium default large\n"
      "option level type spin min 1 max 10 default 10\n"
      "option evalfile type string default <built-in>\n"
      "option threads type spin min 1 max " +
      std::to_string(HardwareThreads()) + " default 1\n";
  // Comparing the whole text also catches an extra, missing or reordered line, which OptionLine
  // would not notice.
  EXPECT_EQ(text,
            "option usemillisec type check default true\n"
            "option usebook type check default true\n" +
                tail +
                "option usemillisec type check default false\n"
                "option usebook type check default false\n" +
                tail);
}

}  // namespace
}  // namespace zem
