/*
 * Serves the game page over HTTP and turns its JSON requests into calls on game sessions, which
 * are kept in one map under random ids. A request first passes the check of token, origin and
 * host; a route that concerns an open game then looks up its session and answers from it, while an
 * event stream pushes later changes to the page. A background thread removes idle sessions. The
 * map and the stream counts share one mutex, and sessions are closed outside it. The order of use
 * is construction, Bind, then Run, which blocks until Stop is called from elsewhere.
 */
#include "gui/server.h"

#include <httplib.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <random>
#include <set>

#include "gui/game_pgn.h"
#include "gui/game_session.h"
#include "gui/web_files.h"

namespace zem::gui {

using nlohmann::json;

namespace {

// One thread serves each connection while it is open, idle or slow ones too, so the pool has
// room for many besides the event streams of every game.
constexpr std::size_t ServerThreads = 160;
// An idle or slow connection gives its thread back after this long without a byte.
constexpr auto ConnectionTimeout = std::chrono::seconds(2);
// An open stream occupies a pool thread for as long as it lasts, so the number for one game is
// limited.
constexpr std::size_t StreamsPerSession = 3;
// An open stream with nothing new sends a comment this often, so that a closed page is noticed.
constexpr auto StreamHeartbeat = std::chrono::seconds(5);
// Analysis lines are sent at most this often; the page shows the newest anyway.
constexpr auto AnalysisInterval = std::chrono::milliseconds(100);
// Marks the places in the page, script and style files where the token is put in as they are sent.
constexpr std::string_view TokenPlaceholder = "__ZEM_TOKEN__";

std::string ContentTypeOf(std::string_view name) {
  if (name.ends_with(".html")) return "text/html; charset=utf-8";
  if (name.ends_with(".js")) return "text/javascript; charset=utf-8";
  if (name.ends_with(".css")) return "text/css; charset=utf-8";
  if (name.ends_with(".png")) return "image/png";
  if (name.ends_with(".woff2")) return "font/woff2";
  return "application/octet-stream";
}

// Compares without stopping at the first difference, so the time taken says nothing about it.
bool SameSecret(std::string_view a, std::string_view b) {
  // The loop indexes b by the size of a, so the lengths must be equal before it starts.
  if (a.size() != b.size()) return false;
  unsigned char differ = 0;
  // A differing byte leaves at least one bit set, and OR never clears it, so the result is 0 only
  // when all bytes agree.
  for (std::size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

bool IsLoopback(const std::string& host) { return host == "127.0.0.1" || host == "::1" || host == "localhost"; }
bool IsEveryAddress(const std::string& host) { return host == "0.0.0.0" || host == "::" || host.empty(); }

// "12" as a game id; 0 for anything else.
i64 GameIdOf(const json& value) {
  // Negative numbers and fractions are not unsigned in the JSON library, so they fall through to
  // 0.
  if (value.is_number_unsigned()) return value.get<i64>();
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    // At most 17 digits fit well within 64 bits, so stoll cannot overflow, and the digit check
    // refuses the signs and spaces that stoll would take. "007" gives 7.
    if (!text.empty() && text.size() < 18 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::stoll(text);
    }
  }
  return 0;
}

// Besides the status this sets a body, which keeps the error handler in Routes from putting its
// own general text in its place.
void SendError(httplib::Response& res, int status, const std::string& message) {
  res.status = status;
  res.set_content(json{{"error", message}}.dump(), "application/json");
}

// Makes one pass from left to right and does not search the inserted text again. The searched text
// must not be empty, or the position would never advance. With "-" replaced by "+", "a-b-c" is
// copied as "a", "b" and, after the loop, the tail "c".
std::string Replaced(std::string_view text, std::string_view what, std::string_view with) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t found; (found = text.find(what, at)) != std::string_view::npos; at = found + what.size()) {
    out.append(text.substr(at, found - at));
    out.append(with);
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace

// The set drops names met twice, such as the loopback address that the interface list repeats. If
// a system call fails, its names are left out and the three loopback ones remain.
std::vector<std::string> MachineHostNames() {
  std::set<std::string> names = {"localhost", "127.0.0.1", "[::1]"};
  char hostname[256] = "";
  // The buffer starts as all zeros and its last byte is withheld from the call, so the name ends
  // in a zero even when it was cut short.
  if (::gethostname(hostname, sizeof hostname - 1) == 0 && hostname[0] != '\0') {
    names.insert(hostname);
    names.insert(std::string(hostname) + ".local");
  }
  ifaddrs* interfaces = nullptr;
  if (::getifaddrs(&interfaces) == 0) {
    for (ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
      // An interface may be listed without an address, and sa_family must not be read through a
      // null pointer.
      if (entry->ifa_addr == nullptr) continue;
      const int family = entry->ifa_addr->sa_family;
      if (family != AF_INET && family != AF_INET6) continue;
      char text[NI_MAXHOST] = "";
      const socklen_t size = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
      // The size must fit the address family, and NI_NUMERICHOST gives the address as digits
      // without asking a name server.
      if (::getnameinfo(entry->ifa_addr, size, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) continue;
      std::string address = text;
      if (family == AF_INET6) {
        if (address.find('%') != std::string::npos) continue;  // link-local, with a zone
        // A Host header writes an IPv6 address in brackets to set it apart from the port, as in
        // "[::1]:8080".
        address = "[" + address + "]";
      }
      names.insert(address);
    }
    ::freeifaddrs(interfaces);
  }
  return {names.begin(), names.end()};
}

// Eight draws give four hex digits each, 32 in all. Only the low 16 bits of a draw are used,
// lowest four first, so 0x1234 becomes "4321".
std::string RandomToken() {
  std::random_device device;
  std::string token;
  constexpr char Hex[] = "0123456789abcdef";
  for (int i = 0; i < 8; ++i) {
    const unsigned int bits = device();
    for (int j = 0; j < 4; ++j) token += Hex[(bits >> (4 * j)) & 15];
  }
  return token;
}

// sessionsMutex guards both sessions and streams, reaperMutex guards stopping. Bind writes port
// and hostNames without a lock, so it must be finished before requests are served. Sessions are
// shared pointers so that a request or stream can finish with one that has already left the map.
struct GuiServer::Impl {
  ServerSettings settings;
  httplib::Server http;
  int port = 0;
  GameStore library;
  std::vector<std::string> hostNames;  // the Host header's names that this server answers
  std::mutex sessionsMutex;
  std::map<std::string, std::shared_ptr<GameSession>> sessions;
  std::map<std::string, int> streams;  // open event streams by session
  std::thread reaper;
  std::mutex reaperMutex;
  std::condition_variable reaperWake;
  bool stopping = false;

  bool Authorized(const httplib::Request& req, httplib::Response& res) const;
  std::shared_ptr<GameSession> SessionOf(const httplib::Request& req, httplib::Response& res);
  void Routes();
  void CreateSession(const json& body, httplib::Response& res);
  std::shared_ptr<GameSession> LiveSessionOf(i64 gameId, std::string& id);
  std::vector<i64> LiveGames();
  void Act(const httplib::Request& req, httplib::Response& res);
  void Stream(const httplib::Request& req, httplib::Response& res);
  void CloseIdleSessions();
  void CloseAll();
};

// When this returns false the 403 answer is already in res, and the caller only has to stop the
// request.
bool GuiServer::Impl::Authorized(const httplib::Request& req, httplib::Response& res) const {
  // The query parameter serves page addresses, linked files and event streams, where a browser
  // lets the page set no header. If both are present, the header alone counts.
  const std::string token =
      req.has_header("X-Zem-Token") ? req.get_header_value("X-Zem-Token") : req.get_param_value("token");
  if (!SameSecret(token, settings.token)) {
    SendError(res, 403, "this address needs the token that zemtool gui printed");
    return false;
  }
  // A browser names the page a request comes from; only this server's own pages may send one.
  const std::string host = req.get_header_value("Host");
  // Browsers leave Origin out of many plain loads, so a missing one passes. One that is present
  // must match scheme, name and port of the Host header.
  if (req.has_header("Origin") && req.get_header_value("Origin") != "http://" + host) {
    SendError(res, 403, "requests from other web pages are refused");
    return false;
  }
  // The page is opened by a name this machine answers to, never by a name that some other
  // server's DNS points here.
  const std::string portText = ":" + std::to_string(port);
  // The port is part of the match: on port 8080, "localhost:8080" is accepted, but "localhost"
  // alone is not.
  const bool ours =
      std::any_of(hostNames.begin(), hostNames.end(), [&](const std::string& name) { return host == name + portText; });
  if (!ours) {
    SendError(res, 403, "unknown host name " + host);
    return false;
  }
  return true;
}

// Writes the 404 itself when it returns null. The returned pointer keeps the session alive even if
// another request or the reaper takes it out of the map meanwhile.
std::shared_ptr<GameSession> GuiServer::Impl::SessionOf(const httplib::Request& req, httplib::Response& res) {
  const std::string id = req.get_param_value("session");
  std::lock_guard<std::mutex> lock(sessionsMutex);
  auto found = sessions.find(id);
  if (found == sessions.end()) {
    SendError(res, 404, "no such game; it may have been closed after the page was left");
    return nullptr;
  }
  return found->second;
}

// Walks the whole map, since its keys are session ids and not game ids. It sets id only on
// success, and it locks sessionsMutex itself, so a caller must not hold it.
std::shared_ptr<GameSession> GuiServer::Impl::LiveSessionOf(i64 gameId, std::string& id) {
  std::lock_guard<std::mutex> lock(sessionsMutex);
  for (const auto& [key, session] : sessions) {
    if (session->GameId() == gameId) {
      id = key;
      return session;
    }
  }
  return nullptr;
}

// Gives a snapshot that may be out of date as soon as the lock is released. The caller must not
// hold sessionsMutex.
std::vector<i64> GuiServer::Impl::LiveGames() {
  std::lock_guard<std::mutex> lock(sessionsMutex);
  std::vector<i64> games;
  for (const auto& [key, session] : sessions) games.push_back(session->GameId());
  return games;
}

// A page opens a game of the library by its id (a second page of it shares the first one's), the
// newest unfinished one with "resume", or a new one.
void GuiServer::Impl::CreateSession(const json& body, httplib::Response& res) {
  // Here 0 means that no game was chosen. A "game" field that yields 0 is refused, while a missing
  // field goes on to "resume" or a new game.
  i64 gameId = body.contains("game") ? GameIdOf(body["game"]) : 0;
  if (body.contains("game") && gameId == 0) return SendError(res, 400, "a game's id is a number");
  if (gameId == 0 && body.value("resume", false)) gameId = library.LatestUnfinished(LiveGames()).value_or(0);
  std::optional<StoredGame> saved;
  if (gameId != 0) {
    // The live session is looked for before the library, so a second page starts no engine and is
    // not held to the limit on sessions.
    std::string liveId;
    if (std::shared_ptr<GameSession> live = LiveSessionOf(gameId, liveId)) {
      res.set_content(json{{"session", liveId}, {"state", live->State()}}.dump(), "application/json");
      return;
    }
    saved = library.Load(gameId);
    if (!saved) return SendError(res, 404, "there is no game " + std::to_string(gameId) + " in the library");
  }
  {
    // This early check spares a full server the start of an engine. The lock is dropped before
    // that start, which would otherwise hold up all requests that need the map.
    std::lock_guard<std::mutex> lock(sessionsMutex);
    if (sessions.size() >= settings.maxSessions) {
      SendError(
          res, 503,
          "too many games open (" + std::to_string(settings.maxSessions) + "); close another page or wait a minute");
      return;
    }
  }
  // The pointer leads to this server's own library, so it is valid only as long as Impl lives;
  // without an open library the session gets null.
  auto session = std::make_shared<GameSession>(settings.engine, library.IsOpen() ? &library : nullptr);
  if (std::string problem = session->Start(); !problem.empty()) {
    SendError(res, 500, "the engine did not start: " + problem);
    return;
  }
  const std::string problem = saved ? session->Resume(*saved) : session->NewGame(std::nullopt);
  if (!problem.empty()) {
    session->Close();
    return SendError(res, 500, problem);
  }
  // Sixteen hex digits carry 64 random bits, so an id already in the map, which the assignment
  // below would overwrite, is not to be expected in practice.
  const std::string id = RandomToken().substr(0, 16);
  {
    std::lock_guard<std::mutex> lock(sessionsMutex);
    // Another page may have taken the last place while this engine started.
    if (sessions.size() >= settings.maxSessions) {
      SendError(res, 503, "too many games open (" + std::to_string(settings.maxSessions) + ")");
      return;
    }
    sessions[id] = session;
  }
  res.set_content(json{{"session", id}, {"state", session->State()}}.dump(), "application/json");
}

// The actions "session" and "remove" are dealt with first, because they need no open session. The
// others fetch theirs, and except for "close" and unknown names they leave a text in problem,
// empty on success, which the end of the method turns into the answer.
void GuiServer::Impl::Act(const httplib::Request& req, httplib::Response& res) {
  const std::string action = req.matches[1];
  json body = json::object();
  if (!req.body.empty()) {
    // With exceptions turned off, parse reports bad text as a discarded value. An empty body
    // counts as an empty object, so actions without arguments need to send nothing.
    body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return SendError(res, 400, "the request is not a JSON object");
  }
  if (action == "session") return CreateSession(body, res);
  if (action == "remove") {
    const i64 gameId = body.contains("game") ? GameIdOf(body["game"]) : 0;
    if (gameId == 0) return SendError(res, 400, "which game? a game's id is a number");
    std::string liveId;
    if (LiveSessionOf(gameId, liveId))
      return SendError(res, 409, "that game is open on a page; open another game there first");
    if (std::string problem = library.Remove(gameId); !problem.empty()) return SendError(res, 400, problem);
    res.set_content(json{{"removed", gameId}}.dump(), "application/json");
    return;
  }
  std::shared_ptr<GameSession> session = SessionOf(req, res);
  if (!session) return;
  // A missing key and a value of the wrong type both give nullopt. That is why "new" tests the
  // type of "fen" itself: a number there would otherwise pass for no FEN at all.
  auto text = [&](const char* key) -> std::optional<std::string> {
    if (!body.contains(key) || !body[key].is_string()) return std::nullopt;
    return body[key].get<std::string>();
  };
  // An absent or negative ply gives nullopt, which "move" passes on to the session and "goto"
  // refuses.
  auto ply = [&]() -> std::optional<std::size_t> {
    if (!body.contains("ply") || !body["ply"].is_number_unsigned()) return std::nullopt;
    return body["ply"].get<std::size_t>();
  };
  std::string problem;
  if (action == "new") {
    if (body.contains("fen") && !body["fen"].is_string()) {
      problem = "a FEN is text";
    } else {
      problem = session->NewGame(text("fen"));
    }
  } else if (action == "move") {
    const std::optional<std::string> move = text("move");
    problem = move ? session->PlayMove(*move, ply()) : "a move request needs a move";
  } else if (action == "takeback") {
    problem = session->TakeBack();
  } else if (action == "goto") {
    const std::optional<std::size_t> at = ply();
    problem = at ? session->Goto(*at) : "goto needs a ply";
  } else if (action == "settings") {
    problem = session->Configure(body);
  } else if (action == "movenow") {
    problem = session->MoveNow();
  } else if (action == "review") {
    problem = session->Review();
  } else if (action == "hint") {
    problem = session->Hint();
  } else if (action == "resign") {
    problem = session->Resign();
  } else if (action == "draw") {
    problem = session->OfferDraw();
  } else if (action == "pgn") {
    const std::optional<std::string> pgn = text("pgn");
    problem = pgn ? session->ImportPgn(*pgn) : "a PGN import needs the PGN text";
  } else if (action == "close") {
    // The session is looked up again because another request may have removed it since SessionOf;
    // the answer is the same either way. It is closed after the lock is released, so other games
    // need not wait for it.
    std::shared_ptr<GameSession> closing;
    {
      std::lock_guard<std::mutex> lock(sessionsMutex);
      auto found = sessions.find(req.get_param_value("session"));
      if (found != sessions.end()) {
        closing = found->second;
        sessions.erase(found);
      }
    }
    if (closing) closing->Close();
    res.set_content(json{{"closed", true}}.dump(), "application/json");
    return;
  } else {
    return SendError(res, 404, "unknown request " + action);
  }
  if (!problem.empty()) {
    // The state goes along with the error, so the page can show the true position again without a
    // second request.
    json reply = {{"error", problem}, {"state", session->State()}};
    res.status = 400;
    res.set_content(reply.dump(), "application/json");
    return;
  }
  res.set_content(json{{"state", session->State()}}.dump(), "application/json");
}

// Registers the stream and returns; httplib then calls the first lambda repeatedly until it
// returns false, and the second one when the stream is over, which gives its place back.
void GuiServer::Impl::Stream(const httplib::Request& req, httplib::Response& res) {
  std::shared_ptr<GameSession> session = SessionOf(req, res);
  if (!session) return;
  const std::string id = req.get_param_value("session");
  {
    std::lock_guard<std::mutex> lock(sessionsMutex);
    // A missing entry is created as 0, so the first stream needs no special case. Test and
    // increment share one lock, or two pages could both take the last place.
    if (streams[id] >= int(StreamsPerSession)) return SendError(res, 503, "too many pages show this game");
    ++streams[id];
  }
  session->StreamOpened();
  // Records what this one stream has sent, so pages showing the same game advance independently.
  struct Seen {
    u64 state = 0, analysis = 0;
    match::Clock::time_point lastAnalysis{};
  };
  // The lambda is stored in a std::function, which may copy it; through the shared pointer all
  // copies use one record, and it outlives this call.
  auto seen = std::make_shared<Seen>();
  res.set_header("Cache-Control", "no-store");
  res.set_chunked_content_provider(
      "text/event-stream",
      [session, seen](std::size_t, httplib::DataSink& sink) {
        bool stateChanged = false, analysisChanged = false;
        // The wait works on copies, and seen takes over a new number only together with the event
        // that is written for it.
        u64 stateSeen = seen->state, analysisSeen = seen->analysis;
        const bool changed =
            session->WaitForChange(stateSeen, analysisSeen, StreamHeartbeat, stateChanged, analysisChanged);
        std::string out;
        if (stateChanged) {
          seen->state = stateSeen;
          out += "event: state\ndata: " + session->State().dump() + "\n\n";
        }
        if (analysisChanged) {
          const auto now = match::Clock::now();
          // If the last line went out 30 ms ago, this sleeps for the other 70. The analysis is
          // fetched after the sleep and so is the newest by then. A new state is not held back,
          // since its event is already waiting in out.
          if (now - seen->lastAnalysis < AnalysisInterval && !stateChanged) {
            std::this_thread::sleep_for(AnalysisInterval - (now - seen->lastAnalysis));
          }
          seen->analysis = analysisSeen;
          seen->lastAnalysis = match::Clock::now();
          out += "event: analysis\ndata: " + session->Analysis().dump() + "\n\n";
        }
        if (!changed && !stateChanged && !analysisChanged) {
          // Closing is checked only when the wait brought nothing new, so pending changes are sent
          // before the stream ends.
          if (session->Closed()) return false;
          out = ": still here\n\n";
        }
        // A failed write returns false too, which ends the stream of a page that has gone.
        return sink.write(out.data(), out.size());
      },
      [this, session, id](bool) {
        session->StreamClosed();
        std::lock_guard<std::mutex> lock(sessionsMutex);
        --streams[id];
      });
}

// The constructor calls this before the port is known. The handlers therefore capture this and
// read port, hostNames and sessions when a request arrives.
void GuiServer::Impl::Routes() {
  http.set_payload_max_length(settings.maxRequestBytes);
  http.set_read_timeout(ConnectionTimeout);
  http.set_write_timeout(std::chrono::seconds(5));
  http.set_keep_alive_timeout(ConnectionTimeout.count());
  // The HTTP server takes ownership of the pool and deletes it when listening ends.
  http.new_task_queue = [] { return new httplib::ThreadPool(ServerThreads); };
  // Handled ends the request with the answer that Authorized wrote, so no route sees it; Unhandled
  // lets it go on.
  http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    return Authorized(req, res) ? httplib::Server::HandlerResponse::Unhandled
                                : httplib::Server::HandlerResponse::Handled;
  });
  http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // A body means that a handler has already explained the error, and its text is kept.
    if (!res.body.empty()) return;
    if (res.status == 413) {
      SendError(res, 413, "the request is larger than the server takes");
    } else if (res.status == 404) {
      SendError(res, 404, "not found");
    } else {
      SendError(res, res.status, "the request was refused");
    }
  });
  http.Get("/", [this](const httplib::Request&, httplib::Response& res) {
    for (const WebFile& file : WebFiles()) {
      if (file.name == "index.html") {
        // The page carries the token in its text, so a stored copy could hold an old one after a
        // restart.
        res.set_header("Cache-Control", "no-store");
        res.set_content(Replaced(file.content, TokenPlaceholder, settings.token), ContentTypeOf(file.name));
      }
    }
  });
  // The text files name each other with the token, which they are given as they are sent.
  http.Get(R"(/([a-z_]+\.(js|css|png|woff2)))", [this](const httplib::Request& req, httplib::Response& res) {
    for (const WebFile& file : WebFiles()) {
      if (file.name != req.matches[1].str()) continue;
      // Images and fonts are sent byte for byte; a replacement inside them could damage them.
      const bool text = file.name.ends_with(".js") || file.name.ends_with(".css");
      res.set_content(text ? Replaced(file.content, TokenPlaceholder, settings.token) : std::string(file.content),
                      ContentTypeOf(file.name));
    }
    if (res.body.empty()) SendError(res, 404, "not found");
  });
  http.Get("/api/events", [this](const httplib::Request& req, httplib::Response& res) { Stream(req, res); });
  http.Get("/api/state", [this](const httplib::Request& req, httplib::Response& res) {
    if (std::shared_ptr<GameSession> session = SessionOf(req, res)) {
      res.set_content(json{{"state", session->State()}, {"analysis", session->Analysis()}}.dump(), "application/json");
    }
  });
  http.Get("/api/pgn", [this](const httplib::Request& req, httplib::Response& res) {
    if (std::shared_ptr<GameSession> session = SessionOf(req, res)) {
      // The name is checked here so that an unknown format gets a 400 and never reaches the
      // export.
      if (!MoveFormatNamed(req.get_param_value("format")))
        return SendError(res, 400, "the PGN's format is iccs, chinese, traditional or wxf");
      res.set_content(session->ExportPgn(req.get_param_value("format")), "application/x-chess-pgn; charset=utf-8");
    }
  });
  http.Get("/api/library", [this](const httplib::Request&, httplib::Response& res) {
    json games = json::array();
    for (const StoredGame& game : library.List(200)) {
      games.push_back({{"id", game.id},
                       {"created", game.created},
                       {"updated", game.updated},
                       {"red", game.red},
                       {"black", game.black},
                       {"level", game.level},
                       {"result", game.result},
                       {"reason", game.reason},
                       {"opening", game.opening},
                       {"plies", game.plies}});
    }
    res.set_content(json{{"games", games}, {"path", library.Path()}}.dump(), "application/json");
  });
  // One pattern takes all actions, and Act refuses the names it does not know.
  http.Post(R"(/api/([a-z]+))", [this](const httplib::Request& req, httplib::Response& res) { Act(req, res); });
}

// Idle sessions leave the map under the lock and are closed after it, so requests for other games
// are not held up. Erase returns the next position, which is why only the other branch advances.
void GuiServer::Impl::CloseIdleSessions() {
  std::vector<std::shared_ptr<GameSession>> closing;
  {
    std::lock_guard<std::mutex> lock(sessionsMutex);
    for (auto it = sessions.begin(); it != sessions.end();) {
      if (it->second->IdleLongerThan(settings.idleLimit)) {
        closing.push_back(it->second);
        it = sessions.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const auto& session : closing) session->Close();
}

// The swap empties the map in one step, so a second call finds nothing to do. Run calls this again
// after listening ends, to catch a session added after Stop had emptied the map.
void GuiServer::Impl::CloseAll() {
  std::map<std::string, std::shared_ptr<GameSession>> closing;
  {
    std::lock_guard<std::mutex> lock(sessionsMutex);
    closing.swap(sessions);
  }
  for (auto& [id, session] : closing) session->Close();
}

GuiServer::GuiServer(ServerSettings settings) : impl(std::make_unique<Impl>()) {
  impl->settings = std::move(settings);
  // A token from the settings is kept; otherwise each server object draws its own.
  if (impl->settings.token.empty()) impl->settings.token = RandomToken();
  impl->Routes();
}

// The reaper works on impl, so it must have ended before impl is destroyed, and destroying a
// thread that is still joinable would end the program. Without a Run there is nothing to join.
GuiServer::~GuiServer() {
  Stop();
  if (impl->reaper.joinable()) impl->reaper.join();
}

// Returns an empty text on success, else the problem. The library is opened first, so a failure
// there leaves no port taken.
std::string GuiServer::Bind() {
  if (std::string problem = impl->library.Open(impl->settings.libraryPath); !problem.empty()) return problem;
  if (IsLoopback(impl->settings.host)) {
    impl->hostNames = {"127.0.0.1", "localhost", "[::1]"};
  } else {
    impl->hostNames = MachineHostNames();
    const std::string& host = impl->settings.host;
    // An address given in the settings is added even if the interfaces list it too, as a duplicate
    // does not change the check. A colon marks IPv6, which gets its brackets.
    if (!IsEveryAddress(host)) impl->hostNames.push_back(host.find(':') != std::string::npos ? "[" + host + "]" : host);
  }
  if (impl->settings.port == 0) {
    // Port 0 lets the system choose a free port, and the call returns the one it chose.
    impl->port = impl->http.bind_to_any_port(impl->settings.host);
    if (impl->port <= 0) return "cannot listen on " + impl->settings.host;
  } else {
    if (!impl->http.bind_to_port(impl->settings.host, impl->settings.port)) {
      return "cannot listen on " + impl->settings.host + " port " + std::to_string(impl->settings.port);
    }
    impl->port = impl->settings.port;
  }
  return {};
}

int GuiServer::Port() const { return impl->port; }
const std::string& GuiServer::Token() const { return impl->settings.token; }

std::vector<std::string> GuiServer::Urls() const {
  const std::string& host = impl->settings.host;
  std::vector<std::string> hosts;
  if (IsEveryAddress(host)) {
    // The addresses first, the loopback one last: the others are what a second machine opens.
    for (const std::string& name : impl->hostNames) {
      const bool address = !name.empty() && (std::isdigit(static_cast<unsigned char>(name[0])) || name[0] == '[');
      const bool loopback = name == "127.0.0.1" || name == "[::1]";
      if (address && !loopback && (host == "::" || name[0] != '[')) hosts.push_back(name);
    }
    hosts.push_back("127.0.0.1");
  } else {
    hosts.push_back(host.find(':') != std::string::npos ? "[" + host + "]" : host);
  }
  std::vector<std::string> urls;
  for (const std::string& name : hosts)
    urls.push_back("http://" + name + ":" + std::to_string(impl->port) + "/?token=" + impl->settings.token);
  return urls;
}

// Both branches of Urls add at least one host, so front is valid.
std::string GuiServer::Url() const { return Urls().front(); }

std::string GuiServer::ExposureWarning() const {
  if (IsLoopback(impl->settings.host)) return {};
  return "warning: the page is served to the network on " + impl->settings.host +
         ", over plain HTTP: anyone who can read the traffic or the address below, token and all, can play and "
         "read the games. Listen on 127.0.0.1 unless this network is your own.";
}

// Needs a successful Bind before it. It blocks while the server listens, with the reaper running
// beside it, and closes the remaining sessions before it returns.
void GuiServer::Run() {
  impl->reaper = std::thread([this] {
    std::unique_lock<std::mutex> lock(impl->reaperMutex);
    while (!impl->stopping) {
      // The wait releases the lock and ends after two seconds or when Stop notifies. The flag is
      // read again afterwards, so a stop is not followed by another round of cleaning.
      impl->reaperWake.wait_for(lock, std::chrono::seconds(2));
      if (impl->stopping) break;
      // Unlocked while sessions are closed, so that Stop can set the flag at once; the loop
      // condition sees it on the next turn.
      lock.unlock();
      impl->CloseIdleSessions();
      lock.lock();
    }
  });
  impl->http.listen_after_bind();
  impl->CloseAll();
}

// Can be called more than once, as the destructor calls it again after an earlier stop.
void GuiServer::Stop() {
  {
    std::lock_guard<std::mutex> lock(impl->reaperMutex);
    // Set under the mutex, so the change cannot fall between the reaper's check and its wait,
    // where the notification would be lost and cost two more seconds.
    impl->stopping = true;
  }
  impl->reaperWake.notify_all();
  // The streams end once their games are closed; the server waits for them before it returns.
  impl->CloseAll();
  impl->http.stop();
}

}  // namespace zem::gui
