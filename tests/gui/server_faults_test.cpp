// The server's answers where a player was let down: a clock that flags by itself, engine lines
// that go with the position they were for and speak in red's view, mate distances in moves, a
// move for a board that has changed, the FEN's forms, the PGN's tags and notations, resigning and
// offering a draw, listening on every address, and slow or idle connections.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <functional>

#include "tests/book/temp_dir.h"
#include "tests/gui/gui_server_fixture.h"

namespace zem::gui {
namespace {

TEST_F(GuiServerTest, TheFlagFallsAtZeroWithNoRequest) {
  const std::string session = NewSession();
  Act(session, "settings", {{"limit", {{"kind", "clock"}, {"base", 1000}, {"inc", 0}}}});
  // Only the event stream listens: the ruling must come to it by itself.
  std::string received;
  client->Get(("/api/events?session=" + session).c_str(), WithToken(), [&](const char* data, std::size_t size) {
    received.append(data, size);
    return received.find("time forfeit") == std::string::npos && received.size() < 1000000;
  });
  EXPECT_NE(received.find("\"reason\":\"time forfeit\""), std::string::npos);
}

TEST_F(GuiServerTest, AMoveForABoardThatChangedIsRefused) {
  const std::string session = NewSession();
  Act(session, "settings", {{"mode", "free"}});
  Act(session, "move", {{"move", "h2e2"}, {"ply", 0}});
  // A second page that still shows the start position sends its move for ply 0.
  const json stale = Act(session, "move", {{"move", "b2e2"}, {"ply", 0}}, 400);
  EXPECT_NE(stale.value("error", "").find("changed"), std::string::npos) << stale.dump();
  ASSERT_EQ(stale["state"]["moves"].size(), 1u);
  EXPECT_EQ(stale["state"]["moves"][0]["move"], "h2e2");
  // A move at an earlier ply the board shows still replaces the rest, as in every GUI.
  Act(session, "goto", {{"ply", 0}});
  EXPECT_EQ(Act(session, "move", {{"move", "b2e2"}, {"ply", 0}})["state"]["moves"][0]["move"], "b2e2");
}

TEST_F(GuiServerTest, FensAreTakenOnlyInTheirFullForms) {
  const std::string session = NewSession();
  const std::string board = "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR";
  const std::pair<std::string, const char*> refused[] = {
      {board, "side to move"},
      {board + " w - - 0 1 junk", "not a FEN field"},
      {board + " w junk", "not a FEN field"},
      {board + " w - - -5 -1", "since a capture"},
      {board + " w - - 0 0", "move number"},
      {board + " w x y 0 1", "\"-\""},
  };
  for (const auto& [fen, words] : refused) {
    const json reply = Act(session, "new", {{"fen", fen}}, 400);
    EXPECT_NE(reply.value("error", "").find(words), std::string::npos) << fen << ": " << reply.dump();
  }
  const json number = Act(session, "new", {{"fen", 5}}, 400);
  EXPECT_NE(number.value("error", "").find("text"), std::string::npos) << number.dump();
  // The counters are read and kept: plies since a capture and the move number go on.
  Act(session, "settings", {{"mode", "free"}});
  Act(session, "new", {{"fen", board + " b - - 7 12"}});
  EXPECT_EQ(Act(session, "move", {{"move", "h9g7"}})["state"]["fen"],
            "rnbakab1r/9/1c4nc1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 8 13");
  EXPECT_EQ(Act(session, "new", {{"fen", board + " w"}})["state"]["fen"], board + " w - - 0 1");
}

std::string Pgn(httplib::Client& client, const std::string& session, const std::string& format) {
  auto reply = client.Get(("/api/pgn?session=" + session + "&format=" + format).c_str(), {{"X-Zem-Token", Token}});
  return reply && reply->status == 200 ? reply->body : "";
}

TEST_F(GuiServerTest, PgnTagsSayOnlyWhatHappened) {
  const std::string session = NewSession();
  Act(session, "settings", {{"mode", "free"}});
  for (const char* move : {"h2e2", "h9g7"}) Act(session, "move", {{"move", move}});
  const std::string going = Pgn(*client, session, "iccs");
  EXPECT_NE(going.find("[Result \"*\"]"), std::string::npos) << going;
  EXPECT_EQ(going.find("Termination"), std::string::npos) << going;
  EXPECT_EQ(going.find("[Reason"), std::string::npos) << going;
  EXPECT_EQ(going.find("0.000s"), std::string::npos) << "a time for a player's move: " << going;
  EXPECT_NE(going.find("[Opening \"中炮对屏风马"), std::string::npos) << going;
  Act(session, "new", {{"fen", "3k5/R8/9/9/9/9/9/9/9/1R2K4 w - - 0 1"}});
  Act(session, "move", {{"move", "b0b9"}});
  const std::string mated = Pgn(*client, session, "iccs");
  EXPECT_NE(mated.find("[Termination \"normal\"]"), std::string::npos) << mated;
  EXPECT_NE(mated.find("[Reason \"checkmate\"]"), std::string::npos) << mated;
  EXPECT_NE(mated.find("1-0"), std::string::npos) << mated;
}

TEST_F(GuiServerTest, ChineseAndWxfPgnsRoundTrip) {
  const std::string session = NewSession();
  const char* moves[] = {"h2e2", "h9g7", "h0g2", "i9h9", "i0h0", "b9c7", "h0h6", "h7i7", "h6h7", "i7i8"};
  const struct {
    const char* text;
    const char* firstMoves;
  } written[] = {
      {"1. 炮二平五 马８进７ 2. 马二进三 *", ""},
      {"1. 炮二平五 馬８進７ 2. 傌二進三 *", ""},
      {"1. C2=5 H8+7 2. H2+3 *", ""},
      {"1. C2.5 h8+7 2. H2+3 *", ""},
      {"1.炮二平五 马8进7 2.马二进三 *", ""},
  };
  for (const auto& pgn : written) {
    const json read = Act(session, "pgn", {{"pgn", pgn.text}});
    ASSERT_EQ(read["state"]["moves"].size(), 3u) << pgn.text << ": " << read.dump();
    EXPECT_EQ(read["state"]["moves"][2]["move"], "h0g2") << pgn.text;
  }
  Act(session, "new", json::object());
  Act(session, "settings", {{"mode", "free"}});
  for (const char* move : moves) Act(session, "move", {{"move", move}});
  for (const char* format : {"chinese", "traditional", "wxf", "iccs"}) {
    const std::string exported = Pgn(*client, session, format);
    ASSERT_FALSE(exported.empty()) << format;
    const std::string other = NewSession();
    const json imported = Act(other, "pgn", {{"pgn", exported}});
    ASSERT_EQ(imported["state"]["moves"].size(), std::size(moves)) << format << ":\n" << exported;
    for (std::size_t i = 0; i < std::size(moves); ++i)
      EXPECT_EQ(imported["state"]["moves"][i]["move"], moves[i]) << format;
    Act(other, "close", json::object());
  }
  EXPECT_NE(Pgn(*client, session, "traditional").find("傌二進三"), std::string::npos);
  EXPECT_NE(Pgn(*client, session, "wxf").find("C2=5"), std::string::npos);
  auto refused = client->Get(("/api/pgn?session=" + session + "&format=morse").c_str(), WithToken());
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
}

TEST_F(GuiServerTest, ThePlayerResignsAndTheEngineWeighsADraw) {
  const std::string session = NewSession();
  const json declined = Act(session, "draw", json::object(), 400);
  EXPECT_NE(declined.value("error", "").find("declines"), std::string::npos) << declined.dump();
  const json resigned = Act(session, "resign", json::object());
  EXPECT_EQ(resigned["state"]["ruling"]["outcome"], "black");
  EXPECT_EQ(resigned["state"]["ruling"]["reason"], "red resigned");
  EXPECT_TRUE(resigned["state"]["legal"].empty());
  Act(session, "resign", json::object(), 400);
}

// The scripted engine of tests/gui/scripted_engine.sh: a mate in 3 for red from the start
// position, +40 for black with black to move there, and a late answer to "stop".
class ScriptedEngineTest : public GuiServerTest {
 protected:
  std::string EngineCommand() override { return ZEM_SOURCE_DIR "/tests/gui/scripted_engine.sh"; }
  json Analysis(const std::string& session) {
    auto reply = client->Get(("/api/state?session=" + session).c_str(), WithToken());
    return reply ? json::parse(reply->body)["analysis"] : json{};
  }
  json FirstLine(const std::string& session) {
    for (int i = 0; i < 200; ++i) {
      const json analysis = Analysis(session);
      if (!analysis["lines"].empty()) return analysis["lines"][0];
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return {};
  }
};

TEST_F(ScriptedEngineTest, MatesComeInMovesAndScoresInRedsView) {
  const std::string session = NewSession();
  Act(session, "settings", {{"mode", "analyse"}});
  const json mate = FirstLine(session);
  EXPECT_EQ(mate.value("mate", 0), 3) << mate.dump();
  EXPECT_GT(mate.value("score", 0), 0) << mate.dump();
  Act(session, "new", {{"fen", "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR b - - 0 1"}});
  const json black = FirstLine(session);
  // The engine said +40 for black, the side to move: red's view is -40.
  EXPECT_EQ(black.value("score", 0), -40) << black.dump();
  EXPECT_FALSE(black.contains("mate"));
}

TEST_F(ScriptedEngineTest, LinesGoWithTheGameTheyWereFor) {
  const std::string session = NewSession();
  Act(session, "settings", {{"mode", "analyse"}});
  ASSERT_FALSE(FirstLine(session).is_null());
  // The old search answers its stop a second late; its lines must not stay meanwhile.
  Act(session, "new", {{"fen", "3k5/9/9/9/9/9/9/9/9/4K4 w - - 0 1"}});
  EXPECT_TRUE(Analysis(session)["lines"].empty()) << Analysis(session).dump();
  Act(session, "new", json::object());
  ASSERT_FALSE(FirstLine(session).is_null());
  Act(session, "settings", {{"mode", "free"}});
  Act(session, "move", {{"move", "c3c4"}});
  EXPECT_TRUE(Analysis(session)["lines"].empty()) << Analysis(session).dump();
}

class ListenOnEveryAddressTest : public GuiServerTest {
 protected:
  void Adjust(ServerSettings& settings) override { settings.host = "0.0.0.0"; }
};

TEST_F(ListenOnEveryAddressTest, WarnsPrintsTheRealAddressesAndChecksTheHost) {
  EXPECT_NE(server->ExposureWarning().find("plain HTTP"), std::string::npos);
  const std::vector<std::string> urls = server->Urls();
  ASSERT_FALSE(urls.empty());
  for (const std::string& url : urls) EXPECT_NE(url.find(std::string("token=") + Token), std::string::npos) << url;
  // The token is still needed, and a name this machine does not answer to is refused.
  auto none = client->Get("/");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 403);
  auto rebound = Post("/api/session", "{}", {{"Host", "evil.example:" + std::to_string(server->Port())}});
  ASSERT_TRUE(rebound);
  EXPECT_EQ(rebound->status, 403);
  for (const std::string& name : MachineHostNames()) {
    auto reply = Post("/api/session", "{}", {{"Host", name + ":" + std::to_string(server->Port())}});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200) << name << ": " << reply->body;
    if (reply->status == 200) Act(json::parse(reply->body)["session"], "close", json::object());
  }
}

TEST(GuiServerAddress, ALoopbackServerGivesNoWarning) {
  ServerSettings settings;
  GuiServer server(settings);
  ASSERT_EQ(server.Bind(), "");
  EXPECT_EQ(server.ExposureWarning(), "");
  ASSERT_EQ(server.Urls().size(), 1u);
  EXPECT_EQ(server.Url().rfind("http://127.0.0.1:", 0), 0u);
}

int ConnectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST_F(GuiServerTest, IdleAndSlowConnectionsDoNotHoldUpThePage) {
  std::vector<int> sockets;
  for (int i = 0; i < 40; ++i) sockets.push_back(ConnectTo(server->Port()));
  for (int i = 0; i < 30; ++i) {
    const int fd = ConnectTo(server->Port());
    const std::string start = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    if (fd >= 0) ::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
    sockets.push_back(fd);
  }
  // The slow ones go on sending a byte now and then while the page asks for its state.
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    while (!done) {
      for (int fd : std::vector<int>(sockets.begin() + 40, sockets.end())) {
        if (fd >= 0) ::send(fd, "x", 1, MSG_NOSIGNAL);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  });
  const auto started = std::chrono::steady_clock::now();
  const std::string session = NewSession();
  const auto waited = std::chrono::steady_clock::now() - started;
  done = true;
  trickle.join();
  for (int fd : sockets) {
    if (fd >= 0) ::close(fd);
  }
  EXPECT_FALSE(session.empty());
  // Served at once, not after the idle connections' timeouts (5 s and more before).
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(), 2500);
}

}  // namespace
}  // namespace zem::gui

namespace zem::gui {
namespace {

json WaitForState(GuiServerTest& test, const std::string& session, const std::function<bool(const json&)>& done) {
  json state;
  for (int i = 0; i < 600; ++i) {
    state = test.State(session);
    if (done(state)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return state;
}

TEST_F(GuiServerTest, AReviewMarksAPlantedBlunderWithTheBetterMove) {
  const std::string session = NewSession();
  Act(session, "settings", {{"mode", "free"}});
  // Red could take black's rook on i0; it plays a0a1 instead.
  Act(session, "new", {{"fen", "3k5/9/9/9/9/9/9/9/4K4/R7r w - - 0 1"}});
  for (const char* move : {"a0a1", "i0i5", "a1a2"}) Act(session, "move", {{"move", move}});
  Act(session, "review", json::object());
  const json state = WaitForState(*this, session, [](const json& s) { return s["review"]["done"].get<bool>(); });
  ASSERT_TRUE(state["review"]["done"].get<bool>()) << state["review"].dump();
  EXPECT_EQ(state["review"]["reviewed"], 4);
  const json& marks = state["review"]["marks"];
  ASSERT_FALSE(marks.empty()) << state["review"].dump();
  EXPECT_EQ(marks[0]["ply"], 1);
  EXPECT_EQ(marks[0]["kind"], "blunder");
  EXPECT_EQ(marks[0]["best"], "a0i0");
  EXPECT_EQ(marks[0]["bestName"], "车九平一");
  // The scores reach the graph.
  EXPECT_TRUE(state["moves"][0].contains("score"));
  // Browsing keeps the review; a new move ends it.
  EXPECT_EQ(Act(session, "goto", {{"ply", 1}})["state"]["review"]["marks"].size(), marks.size());
}

TEST_F(GuiServerTest, AReviewWaitsForTheEndOfAGameAgainstTheEngine) {
  const std::string session = NewSession();
  Act(session, "settings", {{"mode", "free"}});
  Act(session, "move", {{"move", "h2e2"}});
  Act(session, "settings", {{"mode", "play"}, {"engineSide", "red"}});
  Act(session, "review", json::object(), 400);
}

TEST_F(GuiServerTest, AHintIsALegalMoveOfThePlayer) {
  const std::string session = NewSession();
  Act(session, "settings", {{"limit", {{"kind", "movetime"}, {"ms", 200}}}});
  const std::vector<std::string> legal = State(session)["legal"];
  Act(session, "hint", json::object());
  const json state = WaitForState(*this, session, [](const json& s) { return s.contains("hint"); });
  ASSERT_TRUE(state.contains("hint")) << state.dump();
  EXPECT_NE(std::find(legal.begin(), legal.end(), state["hint"]["move"].get<std::string>()), legal.end())
      << state["hint"].dump();
  EXPECT_FALSE(state["hint"]["name"].get<std::string>().empty());
  // The engine does not play the hint for the player, and the hint goes with the player's move.
  EXPECT_TRUE(state["moves"].empty());
  Act(session, "move", {{"move", state["hint"]["move"]}});
  EXPECT_FALSE(State(session).contains("hint"));
}

}  // namespace
}  // namespace zem::gui
