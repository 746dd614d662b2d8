// The GUI server over HTTP with the real engine: the token and Origin checks, refused input
// that leaves the game going, the cap on games, and a game with the engine's replies.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <thread>

#include <sys/stat.h>

#include "board/position.h"
#include "tests/book/temp_dir.h"
#include "tests/gui/gui_server_fixture.h"

namespace zem::gui {
namespace {

using nlohmann::json;

// The session x in two of the paths was never opened. They must still give 403 and not the 404
// that a closed game gets, which shows that the token is checked before the session is looked up.
TEST_F(GuiServerTest, EveryRequestNeedsTheToken) {
  const std::string paths[] = {
      "/", "/main.js", "/board.js", "/style.css", "/api/state?session=x", "/api/pgn?session=x"};
  for (const std::string& path : paths) {
    auto none = client->Get(path.c_str());
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 403) << path;
    // A path that already has a query takes the token after "&", any other after "?":
    // "/main.js?token=..." but "/api/state?session=x&token=...". With a second "?" the token would
    // become part of the session's value and the request would test a missing token again.
    auto wrong = client->Get(
        (path + (path.find('?') == std::string::npos ? "?" : "&") + "token=0123456789abcdef0123456789abcdee").c_str());
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 403) << path;
    auto shortToken = client->Get((path + (path.find('?') == std::string::npos ? "?" : "&") + "token=0123").c_str());
    ASSERT_TRUE(shortToken);
    EXPECT_EQ(shortToken->status, 403) << path;
  }
  // The client is called directly here, since a request without the token headers is wanted. The
  // body is one that opens a game when the token is there.
  auto post = client->Post("/api/session", "{}", "application/json");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 403);
  EXPECT_NE(post->body.find("token"), std::string::npos);

  // A browser that opens an address cannot add a header of its own, so the page also takes the
  // token from the query.
  auto page = client->Get((std::string("/?token=") + Token).c_str());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  // The page names its other files with the token, so that they load too.
  EXPECT_NE(page->body.find(std::string("main.js?token=") + Token), std::string::npos);
  // A placeholder left in the page would mean that one of its uses was not replaced by the token.
  EXPECT_EQ(page->body.find("__ZEM_TOKEN__"), std::string::npos);
}

TEST_F(GuiServerTest, ForeignOriginsAndHostNamesAreRefused) {
  const std::string own = "http://127.0.0.1:" + std::to_string(server->Port());
  // An origin is scheme, host and port together, so the last two entries each differ from the
  // server's own in one part: the port, then the scheme. Browsers send "null" for pages without a
  // usable origin, such as sandboxed frames.
  const std::string foreign[] = {"http://evil.example", "null", "http://127.0.0.1:1",
                                 "https://127.0.0.1:" + std::to_string(server->Port())};
  for (const std::string& origin : foreign) {
    auto reply = Post("/api/session", "{}", {{"Origin", origin}});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 403) << origin;
  }
  auto rebound = Post("/api/session", "{}", {{"Host", "evil.example:" + std::to_string(server->Port())}});
  ASSERT_TRUE(rebound);
  EXPECT_EQ(rebound->status, 403);
  // The counterpart of the refusals: the same request with the server's own origin passes, so it
  // was the header's value that was refused above and not the request as such.
  auto same = Post("/api/session", "{}", {{"Origin", own}});
  ASSERT_TRUE(same);
  EXPECT_EQ(same->status, 200) << same->body;
}

TEST_F(GuiServerTest, BadFensGetAClearErrorAndTheGameGoesOn) {
  const std::string session = NewSession();
  // Each FEN is paired with words that its error must contain, so that a refusal for another
  // reason fails the test. In order: 9 ranks, a tenth piece on the last rank, the letter X, the
  // side x, no red king, and a second red king on g0, outside the palace.
  const std::pair<const char*, const char*> fens[] = {
      {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9 w - - 0 1", "10 ranks"},
      {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNRR w - - 0 1", "more than 9"},
      {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNX w - - 0 1", "unknown piece letter"},
      {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR x - - 0 1", "side to move"},
      {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBA1ABNR w - - 0 1", "king"},
      {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKAKNR w - - 0 1", "cannot"},
      {"3k5/9/9/9/9/9/9/9/9/3K5 w - - 0 1", "in check"},  // the kings face each other
      {"", "10 ranks"},
  };
  for (const auto& [fen, words] : fens) {
    // A refused request still carries the game's state next to the error. The start position in it
    // shows that the bad FEN replaced nothing.
    const json reply = Act(session, "new", {{"fen", fen}}, 400);
    EXPECT_NE(reply.value("error", "").find(words), std::string::npos) << fen << ": " << reply.dump();
    EXPECT_EQ(reply["state"]["startFen"], std::string(StartFen));
  }
  // In free mode both sides are moved by hand, so no engine reply can add a second move before the
  // count below is taken.
  Act(session, "settings", {{"mode", "free"}});
  const json played = Act(session, "move", {{"move", "h2e2"}});
  EXPECT_EQ(played["state"]["moves"].size(), 1u);
  // Again two bare kings, but on the d and e files: they no longer face each other, so nobody is
  // in check and the position is accepted.
  const json set = Act(session, "new", {{"fen", "3k5/9/9/9/9/9/9/9/9/4K4 w - - 0 1"}});
  EXPECT_EQ(set["state"]["fen"], "3k5/9/9/9/9/9/9/9/9/4K4 w - - 0 1");
}

TEST_F(GuiServerTest, OversizedAndMalformedRequestsGetAClearErrorAndTheGameGoesOn) {
  const std::string session = NewSession();
  // The dumped body has 5010 bytes, 5000 for the text and 10 for the JSON around it. The server's
  // limit must lie below that for the 413 to come.
  const json big = {{"pgn", std::string(5000, 'x')}};
  auto reply = Post("/api/pgn?session=" + session, big.dump());
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 413);
  EXPECT_NE(json::parse(reply->body, nullptr, false).value("error", "").find("larger"), std::string::npos)
      << reply->body;

  // Four different faults: JSON that breaks off, two valid values that are not objects, and an
  // object whose move is a number instead of a string. Each must end in a 400 with an error text.
  const std::string malformed[] = {"{", "[1,2]", "\"text\"", "{\"move\": 5}"};
  for (const std::string& body : malformed) {
    auto bad = Post("/api/move?session=" + session, body);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400) << body;
    EXPECT_FALSE(json::parse(bad->body, nullptr, false).value("error", "").empty()) << body;
  }
  // The same session is used after all the refusals, so this also shows that none of them closed
  // the game or left a move in it.
  Act(session, "settings", {{"mode", "free"}});
  EXPECT_EQ(Act(session, "move", {{"move", "h2e2"}})["state"]["moves"].size(), 1u);
}

TEST_F(GuiServerTest, TheNumberOfGamesIsCapped) {
  const std::string first = NewSession();
  const std::string second = NewSession();
  EXPECT_FALSE(first.empty());
  EXPECT_FALSE(second.empty());
  // Two open games fill the cap of this server. The third is asked for with Post and not
  // NewSession(), because the refusal itself is what is looked at.
  auto third = Post("/api/session", "{}");
  ASSERT_TRUE(third);
  EXPECT_EQ(third->status, 503);
  EXPECT_NE(third->body.find("too many games"), std::string::npos);
  // Closing a game must give its place back: without that, the NewSession() on the next line would
  // meet the same 503 as the third game.
  Act(first, "close", json::object());
  EXPECT_FALSE(NewSession().empty());
  // The token is right this time, so the request gets as far as the session lookup, and the closed
  // id is no longer known there.
  auto closed = client->Get(("/api/state?session=" + first).c_str(), WithToken());
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->status, 404);
}

TEST_F(GuiServerTest, IllegalMovesAreRefusedAndTheBoardStays) {
  const std::string session = NewSession();
  // The first three break the rules of cannon, king and pawn. h7h0 would be a cannon capture over
  // the piece on h2, but the cannon is black's and red is to move. "h2e2 " and "h2" show that a
  // legal move with a trailing space or without its target is refused too.
  const char* illegal[] = {"h2e3", "e0e2", "a3a5", "h7h0", "zzzz", "", "h2e2 ", "h2"};
  for (const char* move : illegal) {
    const json reply = Act(session, "move", {{"move", move}}, 400);
    EXPECT_FALSE(reply.value("error", "").empty()) << move;
    EXPECT_EQ(reply["state"]["cursor"], 0) << move;
  }
  // Against the engine, the engine's side is not the player's to move.
  Act(session, "settings", {{"engineSide", "red"}, {"limit", {{"kind", "depth"}, {"depth", 1}}}});
  // The engine has red and the position has black to move, so it is the player's turn and the
  // engine has nothing to answer yet.
  Act(session, "new", {{"fen", "3k5/9/9/9/9/9/9/9/9/4K4 b - - 0 1"}});
  // d9d8 is a legal king move here, so only the ply can be at fault: the new game has no moves,
  // and thus no ply 5 to play from.
  const json engineSide = Act(session, "move", {{"move", "d9d8"}, {"ply", 5}}, 400);
  EXPECT_NE(engineSide.value("error", "").find("no ply"), std::string::npos);
}

TEST_F(GuiServerTest, SettingsAreCheckedAgainstWhatTheEngineAnnounced) {
  const std::string session = NewSession();
  // Each object holds a single fault, so a refusal cannot be owed to some other entry. The faults
  // are of several kinds: options that may not be set or do not exist, values outside the
  // announced ones, numbers out of range, unknown words, and an unknown key.
  const json refused[] = {
      {{"levels", {{"BookFile", "/etc/passwd"}}}},
      {{"levels", {{"Pruning", "ultra"}}}},
      {{"levels", {{"NoSuchOption", "1"}}}},
      {{"levels", {{"Threads", 999}}}},
      {{"levels", {{"UCI_Variant", "xiangqi"}}}},
      {{"multiPv", 9}},
      {{"multiPv", 0}},
      {{"limit", {{"kind", "movetime"}, {"ms", -5}}}},
      {{"limit", {{"kind", "depth"}, {"depth", 1000}}}},
      {{"limit", {{"kind", "forever"}}}},
      {{"mode", "cheat"}},
      {{"engineSide", "green"}},
      {{"command", "quit"}},
  };
  for (const json& settings : refused) {
    const json reply = Act(session, "settings", settings, 400);
    EXPECT_FALSE(reply.value("error", "").empty()) << settings.dump();
  }
  // Several settings in one request, all valid, must be taken together. Without this case a server
  // that refused everything would pass the loop above.
  const json accepted = Act(session, "settings", {{"levels", {{"Pruning", "small"}, {"Threads", 2}}}, {"multiPv", 3}});
  EXPECT_EQ(accepted["state"]["settings"]["levels"]["Pruning"], "small");
  // The thread count was sent as the number 2 and comes back as text, while multiPv below stays a
  // number.
  EXPECT_EQ(accepted["state"]["settings"]["levels"]["Threads"], "2");
  const json& numbers = accepted["state"]["engine"]["numbers"];
  // This has to be an ASSERT: indexing a const json array does not check bounds, so numbers[0] on
  // an empty one would be undefined behaviour.
  ASSERT_FALSE(numbers.empty());
  EXPECT_EQ(numbers[0]["name"], "Threads");
  EXPECT_EQ(numbers[0]["min"], 1);
  EXPECT_EQ(accepted["state"]["settings"]["multiPv"], 3);
  // This is the limit behind the refusal of 9 above. The accepted 3 lies within it.
  EXPECT_EQ(accepted["state"]["engine"]["maxMultiPv"], 5);
  // The strength levels are the engine's announced combos, weakest first.
  const json& levels = accepted["state"]["engine"]["levels"];
  ASSERT_GE(levels.size(), 1u);
  EXPECT_EQ(levels[0]["name"], "Pruning");
  EXPECT_EQ(levels[0]["values"], json::array({"none", "small", "medium", "large"}));
}

TEST_F(GuiServerTest, TheEngineAnswersTheMoveAndTakebackUndoesBoth) {
  const std::string session = NewSession();
  Act(session, "settings", {{"limit", {{"kind", "movetime"}, {"ms", 200}}}, {"levels", {{"Pruning", "none"}}}});
  Act(session, "new", {{"fen", "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1"}});
  Act(session, "move", {{"move", "c3c4"}});
  json state;
  // The engine plays after the move request has been answered, so the state is polled: 200 rounds
  // of 50 ms give it about 10 seconds, far more than its 200 ms of thinking. The loop ends as soon
  // as the second move is there.
  for (int i = 0; i < 200; ++i) {
    state = State(session);
    if (state["moves"].size() == 2) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(state["moves"].size(), 2u) << state.dump();
  EXPECT_TRUE(state["moves"][1]["engine"].get<bool>());
  EXPECT_FALSE(state["moves"][1]["name"].get<std::string>().empty());
  // One takeback removes the engine's reply and the player's move before it. Taking back only the
  // reply would leave one move and black, the engine's side, to play.
  const json back = Act(session, "takeback", json::object());
  EXPECT_EQ(back["state"]["moves"].size(), 0u);
  EXPECT_TRUE(back["state"]["redToMove"].get<bool>());
}

TEST_F(GuiServerTest, AnExportedPgnImportsAsTheSameGame) {
  const std::string session = NewSession();
  Act(session, "settings", {{"mode", "free"}});
  // Four full moves, so the export has to number them and the import has to give them back to the
  // right sides. Free mode lets the test play red and black alike.
  const char* moves[] = {"h2e2", "h9g7", "h0g2", "i9h9", "i0h0", "b9c7", "h0h6", "h7i7"};
  for (const char* move : moves) Act(session, "move", {{"move", move}});
  auto exported = client->Get(("/api/pgn?session=" + session).c_str(), WithToken());
  ASSERT_TRUE(exported);
  ASSERT_EQ(exported->status, 200);
  EXPECT_NE(exported->body.find("1. H2-E2"), std::string::npos) << exported->body;

  // The import goes into a second game that has no moves yet, so nothing left over from the first
  // one can make the comparison succeed.
  const std::string other = NewSession();
  const json imported = Act(other, "pgn", {{"pgn", exported->body}});
  const json& list = imported["state"]["moves"];
  // The lengths must agree before the loop runs, since it counts up to the imported list's size
  // and would read past the end of moves if that were longer.
  ASSERT_EQ(list.size(), std::size(moves));
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i]["move"], moves[i]);
  // The FEN holds the side to move and the move counters besides the board, so these must survive
  // the export as well.
  EXPECT_EQ(imported["state"]["fen"], State(session)["fen"]);

  // The error names the move as the PGN numbers it, not the ply.
  const json bad = Act(other, "pgn", {{"pgn", "1. H2-E2 H9-G7 2. H0-H9 *"}}, 400);
  // H0-H9 is the third ply, which the PGN writes as red's half of move 2. A knight cannot go from
  // h0 to h9.
  EXPECT_NE(bad.value("error", "").find("move 2, red's"), std::string::npos) << bad.dump();
  // Now the fourth ply is at fault: black's knight left h9 on its first move, so H9-H0 starts from
  // an empty square.
  const json badBlack = Act(other, "pgn", {{"pgn", "1. H2-E2 H9-G7 2. H0-G2 H9-H0 *"}}, 400);
  EXPECT_NE(badBlack.value("error", "").find("move 2, black's"), std::string::npos) << badBlack.dump();
}

TEST_F(GuiServerTest, TheEventStreamSendsTheState) {
  const std::string session = NewSession();
  std::string received;
  // The stream stays open for later events, so the receiver has to end it. It gathers the chunks,
  // which may be cut anywhere, and returns false once a blank line, the end of an event, has come.
  // httplib then cancels the request.
  auto reply =
      client->Get(("/api/events?session=" + session).c_str(), WithToken(), [&](const char* data, std::size_t size) {
        received.append(data, size);
        return received.find("\n\n") == std::string::npos;
      });
  // Searching backwards from position 0 can match only at the very start, so this says that the
  // state is the first thing sent, before any other event.
  EXPECT_EQ(received.rfind("event: state\ndata: {", 0), 0u) << received;
}

TEST_F(GuiServerTest, APlayerWhoseFlagFallsLosesOnTime) {
  const std::string session = NewSession();
  // One second for the whole game and no increment, so that red's flag falls within the test.
  Act(session, "settings", {{"limit", {{"kind", "clock"}, {"base", 1000}, {"inc", 0}}}});
  const json started = State(session);
  // Red's clock runs from the settings on.
  EXPECT_LE(started["clock"]["red"].get<i64>(), 1000);
  // The margin of 200 ms is for the requests between the start of the clock and this reading. A
  // very slow machine could use it up.
  EXPECT_GT(started["clock"]["red"].get<i64>(), 800);
  // Black's clock stands still while red is to move, so its value can be compared exactly.
  EXPECT_EQ(started["clock"]["black"], 1000);
  EXPECT_EQ(started["clock"]["running"], "red");
  // The flag falls at 0 by itself: the state says so with no move played, and the clock stops.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  // The sleep of 1200 ms is longer than the 1000 ms red had, so the flag has fallen by now
  // whatever the first requests took.
  const json flagged = State(session);
  EXPECT_EQ(flagged["ruling"]["outcome"], "black") << flagged.dump();
  EXPECT_EQ(flagged["ruling"]["reason"], "time forfeit");
  EXPECT_EQ(flagged["clock"]["red"], 0);
  EXPECT_EQ(flagged["clock"]["running"], "");
  EXPECT_TRUE(flagged["legal"].empty());
  // A move sent after the flag fell is refused, not added to the game before the result.
  const json late = Act(session, "move", {{"move", "h2e2"}}, 400);
  // h2e2 is legal in the start position, so the refusal can only come from the game being over,
  // and the error must say so.
  EXPECT_NE(late.value("error", "").find("over"), std::string::npos) << late.dump();
  EXPECT_TRUE(late["state"]["moves"].empty());
  // The move could also be added a little after the refusal was sent, so the state is read once
  // more after a pause.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(State(session)["moves"].empty()) << "a move was added after the game ended";
  // A new game starts the clocks again.
  const json fresh = Act(session, "new", json::object());
  EXPECT_EQ(fresh["state"]["ruling"]["outcome"], "");
  // Red's old clock stood at 0, so a value above 800 is possible only if the new game filled it
  // again.
  EXPECT_GT(fresh["state"]["clock"]["red"].get<i64>(), 800);
}

// A UCI engine that greets, then dies at its first "go".
constexpr const char* DyingEngine = R"(#!/bin/sh
while read -r line; do
  case "$line" in
    uci) echo "option name Pruning type combo default large var none var large"; echo "uciok" ;;
    isready) echo "readyok" ;;
    go*) exit 3 ;;
  esac
done
)";

// Swaps the real engine for the script above by overriding the command that the fixture starts.
// Everything else, the server and the client included, is used as in the other tests.
class DyingEngineTest : public GuiServerTest {
 protected:
  std::string EngineCommand() override {
    // The script is written as a plain file, so it needs the execute permission set next before it
    // can be started as a program.
    const std::string path = dir.write("dying_engine.sh", DyingEngine);
    ::chmod(path.c_str(), 0755);
    return path;
  }
  // As a member, the directory lasts as long as the test, so the script is still there when the
  // second game starts the engine again.
  zem::testing::TempDir dir;
};

TEST_F(DyingEngineTest, AnEngineThatDiesIsShownAndANewGameStartsItAgain) {
  const std::string session = NewSession();
  // The player's move makes it the engine's turn. The server sends "go", and at that word the
  // script exits.
  Act(session, "move", {{"move", "h2e2"}});
  json state;
  for (int i = 0; i < 200; ++i) {
    state = State(session);
    if (state["engine"]["status"] == "failed") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(state["engine"]["status"], "failed") << state.dump();
  // The 3 comes from "exit 3" in the script, so the error reports the real exit status and not
  // just that the engine is gone.
  EXPECT_NE(state["engine"]["error"].get<std::string>().find("exited with status 3"), std::string::npos)
      << state.dump();
  // The game is still there to look at; a new one brings the engine back.
  EXPECT_EQ(state["moves"].size(), 1u);
  // In the new game red, the player's side, is to move. The restarted script gets no "go" yet and
  // so stays alive and idle.
  const json fresh = Act(session, "new", json::object());
  EXPECT_EQ(fresh["state"]["engine"]["status"], "idle") << fresh.dump();
  EXPECT_EQ(fresh["state"]["engine"]["error"], "");
}

}  // namespace
}  // namespace zem::gui
