// The game library: a game saved move by move is found again by a second page, after its page
// was closed and after the server restarted; the list and deleting; a damaged or locked file is
// named and left as it is.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "gui/game_store.h"
#include "tests/book/temp_dir.h"
#include "tests/gui/gui_server_fixture.h"

namespace zem::gui {
namespace {

class LibraryTest : public GuiServerTest {
 protected:
  void Adjust(ServerSettings& settings) override { settings.libraryPath = LibraryFile(); }
  std::string LibraryFile() { return dir.file("games/games.sqlite"); }
  void Restart() {
    TearDown();
    SetUp();
  }
  zem::testing::TempDir dir;
};

TEST_F(LibraryTest, AGameIsResumedBySecondPagesAndAfterARestart) {
  const std::string session = NewSession();
  Act(session, "settings", {{"mode", "free"}});
  for (const char* move : {"h2e2", "h9g7", "h0g2"}) Act(session, "move", {{"move", move}});
  const i64 game = State(session)["game"]["id"];
  ASSERT_GT(game, 0);
  // A second page, or the same one reloaded, asks for the game by its id and shares it.
  auto second = Post("/api/session", json{{"game", game}}.dump());
  ASSERT_TRUE(second);
  EXPECT_EQ(json::parse(second->body)["session"], session) << second->body;

  Restart();
  const json resumed = Act("", "session", {{"resume", true}});
  ASSERT_EQ(resumed["state"]["moves"].size(), 3u) << resumed.dump();
  EXPECT_EQ(resumed["state"]["moves"][2]["move"], "h0g2");
  EXPECT_EQ(resumed["state"]["game"]["id"], game);
  EXPECT_EQ(resumed["state"]["settings"]["mode"], "free");
  // A fresh page without "resume" starts a new game; the old one is listed.
  const std::string fresh = NewSession();
  EXPECT_TRUE(State(fresh)["moves"].empty());
  auto list = client->Get("/api/library", WithToken());
  ASSERT_TRUE(list);
  const json games = json::parse(list->body)["games"];
  ASSERT_EQ(games.size(), 1u) << list->body;
  EXPECT_EQ(games[0]["id"], game);
  EXPECT_EQ(games[0]["result"], "*");
  EXPECT_EQ(games[0]["plies"], 3);
  EXPECT_EQ(games[0]["opening"], "中炮对屏风马 (Central Cannon vs Screen Horses)");
  // A game open on a page is not deleted under it; a closed one is.
  Act(resumed["session"], "close", json::object());
  Act("", "remove", {{"game", game}});
  Act("", "remove", {{"game", game}}, 400);
  auto gone = Post("/api/session", json{{"game", game}}.dump());
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->status, 404);
}

TEST_F(LibraryTest, AFinishedGameIsNotResumedButListedWithItsResult) {
  const std::string session = NewSession();
  Act(session, "settings", {{"mode", "free"}});
  Act(session, "new", {{"fen", "3k5/R8/9/9/9/9/9/9/9/1R2K4 w - - 0 1"}});
  Act(session, "move", {{"move", "b0b9"}});
  Act(session, "close", json::object());
  const json next = Act("", "session", {{"resume", true}});
  EXPECT_TRUE(next["state"]["moves"].empty());
  auto list = client->Get("/api/library", WithToken());
  ASSERT_TRUE(list);
  const json games = json::parse(list->body)["games"];
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0]["result"], "1-0");
  EXPECT_EQ(games[0]["reason"], "checkmate");
}

using zem::testing::FileContents;

TEST(GameLibraryFile, ADamagedFileIsNamedAndLeftAsItIs) {
  zem::testing::TempDir dir;
  const std::string junk = "this is not a database, but it may be someone's games\n" + std::string(5000, 'x');
  const std::string path = dir.write("games.sqlite", junk);
  GameStore store;
  const std::string problem = store.Open(path);
  EXPECT_NE(problem.find("damaged"), std::string::npos) << problem;
  EXPECT_NE(problem.find(path), std::string::npos) << problem;
  EXPECT_EQ(FileContents(path), junk);
  ServerSettings settings;
  settings.libraryPath = path;
  GuiServer server(settings);
  EXPECT_NE(server.Bind().find("damaged"), std::string::npos);
}

TEST(GameLibraryFile, ALockedFileIsNamed) {
  zem::testing::TempDir dir;
  const std::string path = dir.file("games.sqlite");
  {
    GameStore first;
    ASSERT_EQ(first.Open(path), "");
  }
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
            SQLITE_OK);
  GameStore store;
  const std::string problem = store.Open(path);
  EXPECT_NE(problem.find("locked"), std::string::npos) << problem;
  sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
  sqlite3_close(other);
}

TEST(GameLibraryFile, TheDefaultFileIsInTheUsersDataFolder) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  const std::string before = saved ? saved : "";
  ::setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(DefaultLibraryPath(), "/data/home/zem/games.sqlite");
  ::unsetenv("XDG_DATA_HOME");
  if (const char* home = std::getenv("HOME")) {
    EXPECT_EQ(DefaultLibraryPath(), std::string(home) + "/.local/share/zem/games.sqlite");
  }
  if (saved) ::setenv("XDG_DATA_HOME", before.c_str(), 1);
}

}  // namespace
}  // namespace zem::gui
