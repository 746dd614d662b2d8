// The options an engine announces, read with their types, bounds, values and defaults in either
// dialect, and the dialect's line that sets one.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "match/engine/engine_client.h"
#include "tests/book/temp_dir.h"

namespace zem::match {
namespace {

// Greets in either dialect with the given option lines.
std::string Greeter(const zem::testing::TempDir& dir, const std::string& options) {
  // The options go into a single-quoted printf format, so the two characters \n in them become
  // line breaks only when the shell runs printf; a single quote or a percent sign in an option
  // would change the script. Both greetings carry the same text, so the caller's options must
  // match the protocol it configures.
  const std::string script =
      "#!/bin/sh\nwhile read -r line; do\n  case \"$line\" in\n"
      "    ucci) printf '" +
      options +
      "ucciok\\n' ;;\n"
      "    uci) printf '" +
      options +
      "uciok\\n' ;;\n"
      "    isready) echo readyok ;;\n    quit) exit 0 ;;\n  esac\ndone\n";
  const std::string path = dir.write("greeter.sh", script);
  ::chmod(path.c_str(), 0755);
  return path;
}

TEST(EngineOptions, AreReadWithTheirDetailsInBothDialects) {
  zem::testing::TempDir dir;
  struct Dialect {
    Protocol protocol;
    const char* options;
    const char* setLine;
  };
  // Both rows describe the same four options in the same order, so one set of checks serves both.
  // The UCI row puts "name" first, has names of several words, and gives the default before the
  // bounds and the vars, so reading cannot rely on a fixed order of the details.
  const Dialect dialects[] = {
      {Protocol::Ucci,
       "option hashsize type spin min 0 max 1024 default 16\\noption pruning type combo var none var large default "
       "large\\n"
       "option bookfiles type string default /a b/c.dat\\noption newgame type button\\n",
       "setoption pruning none"},
      {Protocol::Uci,
       "option name Hash Size type spin default 16 min 0 max 1024\\noption name Pruning type combo default large var "
       "none var large\\n"
       "option name Book Files type string default /a b/c.dat\\noption name New Game type button\\n",
       "setoption name Pruning value none"},
  };
  for (const Dialect& d : dialects) {
    EngineConfig config;
    config.command = Greeter(dir, d.options);
    config.protocol = d.protocol;
    std::unique_ptr<EngineClient> client = MakeEngineClient(config);
    ASSERT_EQ(client->Start(), "");
    // Stops the test here on a wrong count, because the checks below index up to 3.
    ASSERT_EQ(client->Options().size(), 4u);
    const EngineOption& hash = client->Options()[0];
    EXPECT_EQ(hash.type, "spin");
    EXPECT_EQ(hash.min, 0);
    EXPECT_EQ(hash.max, 1024);
    EXPECT_EQ(hash.defaultValue, "16");
    // Capitals match neither "pruning" nor "Pruning" exactly, so the lookup has to ignore case.
    const EngineOption* pruning = client->FindOption("PRUNING");
    ASSERT_NE(pruning, nullptr);
    EXPECT_EQ(pruning->type, "combo");
    EXPECT_EQ(pruning->vars, (std::vector<std::string>{"none", "large"}));
    EXPECT_EQ(pruning->defaultValue, "large");
    // A value of several words stays whole.
    EXPECT_EQ(client->Options()[2].defaultValue, "/a b/c.dat");
    EXPECT_EQ(client->Options()[3].type, "button");
    EXPECT_EQ(client->FindOption("nothing"), nullptr);
    // Passes the name as announced, not as looked up, which is why setLine differs in case between
    // the rows.
    ASSERT_TRUE(client->SetOption(pruning->name, "none"));
    // The script answers nothing to setoption, so the line sent is still the last entry.
    EXPECT_EQ(client->Transcript().back(), std::string("> ") + d.setLine);
    client->Quit();
  }
}

}  // namespace
}  // namespace zem::match
