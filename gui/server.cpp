/*
 * Serves the page and its JSON requests over HTTP, keeps the open games by id and streams each
 * game's changes to the browser. A request passes the token and origin checks before any route
 * runs, then finds its game by id and calls it with the map's lock released. Game requests answer
 * with the new state, while event streams hold a pool thread and wait on the game. A background
 * thread drops games left idle. Bind must succeed before Run, which blocks until Stop closes the
 * games and ends the listening.
 */
#include "gui/server.h"

#include <httplib.h>

#include <map>
#include <mutex>
#include <random>

#include "gui/game_session.h"
#include "gui/web_files.h"

namespace zem::gui {

using nlohmann::json;

namespace {

// One thread serves each open event stream, so the pool has room for a few pages per game.
constexpr std::size_t ServerThreads = 24;
// With the default of four games this allows 4 * 3 = 12 streams, which leaves half of the 24 pool
// threads for ordinary requests.
constexpr std::size_t StreamsPerSession = 3;
// An open stream with nothing new sends a comment this often, so that a closed page is noticed.
constexpr auto StreamHeartbeat = std::chrono::seconds(5);
// Analysis lines are sent at most this often; the page shows the newest anyway.
constexpr auto AnalysisInterval = std::chrono::milliseconds(100);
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
  // Only the length can end the comparison early. After that every byte pair is XORed and ORed
  // into one value, which stays 0 only if all the pairs match.
  if (a.size() != b.size()) return false;
  unsigned char differ = 0;
  for (std::size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

// Takes the host as the settings write it, so the IPv6 form has no brackets here, unlike in a Host
// header.
bool IsLoopback(const std::string& host) { return host == "127.0.0.1" || host == "::1" || host == "localhost"; }

// The body set here also tells the server's error handler that the reply already has its message
// and must be left alone.
void SendError(httplib::Response& res, int status, const std::string& message) {
  res.status = status;
  res.set_content(json{{"error", message}}.dump(), "application/json");
}

// The search goes on after each match in the source text, so inserted text is never scanned again.
// The searched text must not be empty, or the position would never move forward.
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

// Each of the 8 draws gives its low 16 bits as four hex digits, lowest digit first, so low bits
// 0x12ab add "ba21". That makes 32 characters in all.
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

// sessionsMutex guards both maps, and reaperMutex guards only the stopping flag. Sessions are
// shared pointers so that a handler or stream still using a game keeps the object alive after it
// has left the map.
struct GuiServer::Impl {
  ServerSettings settings;
  httplib::Server http;
  int port = 0;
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
  void CreateSession(httplib::Response& res);
  void Act(const httplib::Request& req, httplib::Response& res);
  void Stream(const httplib::Request& req, httplib::Response& res);
  void CloseIdleSessions();
  void CloseAll();
};

// Runs before routing for every request; on false the refusal is already in the response. A token
// header takes precedence over the query parameter, which exists because a browser can send no
// custom header when it opens a page or an event stream.
bool GuiServer::Impl::Authorized(const httplib::Request& req, httplib::Response& res) const {
  const std::string token = req.has_header("X-Zem-Token") ? req.get_header_value("X-Zem-Token") : req.get_param_value("token");
  if (!SameSecret(token, settings.token)) {
    SendError(res, 403, "this address needs the token that zemtool gui printed");
    return false;
  }
  // A browser names the page a request comes from; only this server's own pages may send one.
  const std::string host = req.get_header_value("Host");
  if (req.has_header("Origin") && req.get_header_value("Origin") != "http://" + host) {
    SendError(res, 403, "requests from other web pages are refused");
    return false;
  }
  // On a loopback address the page is opened by that name, never by a name that some other
  // server's DNS points here.
  if (IsLoopback(settings.host)) {
    // The port is the one actually bound, so Bind must have stored it before requests arrive.
    const std::string portText = ":" + std::to_string(port);
    const bool ours = host == "127.0.0.1" + portText || host == "localhost" + portText || host == "[::1]" + portText;
    if (!ours) {
      SendError(res, 403, "unknown host name " + host);
      return false;
    }
  }
  return true;
}

// On null the 404 has already been written and the caller only has to return. The lock covers just
// the lookup, so the game may leave the map while the caller still uses it.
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

// The limit is checked once before the engine starts, to refuse cheaply, and again when the game
// is stored. The lock is not held in between, because a slow engine start would block every
// request that looks up a game.
void GuiServer::Impl::CreateSession(httplib::Response& res) {
  {
    std::lock_guard<std::mutex> lock(sessionsMutex);
    if (sessions.size() >= settings.maxSessions) {
      SendError(res, 503, "too many games open (" + std::to_string(settings.maxSessions) +
                              "); close another page or wait a minute");
      return;
    }
  }
  auto session = std::make_shared<GameSession>(settings.engine);
  // A game whose engine failed to start never enters the map, so no other request can find it.
  if (std::string problem = session->Start(); !problem.empty()) {
    SendError(res, 500, "the engine did not start: " + problem);
    return;
  }
  // Half of a token: 16 hex digits, or 64 random bits.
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

// Handles each POST under /api/, with the action name captured by the route. Creating a game comes
// before the lookup because there is no id to look up yet. The other actions leave an error text
// in problem, and the shared end of the method turns it into the reply.
void GuiServer::Impl::Act(const httplib::Request& req, httplib::Response& res) {
  const std::string action = req.matches[1];
  if (action == "session") return CreateSession(res);
  std::shared_ptr<GameSession> session = SessionOf(req, res);
  if (!session) return;
  json body = json::object();
  if (!req.body.empty()) {
    // With exceptions switched off, malformed text gives a discarded value that is tested below.
    // An empty request body never gets here and counts as an empty object, which suits actions
    // without arguments.
    body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return SendError(res, 400, "the request is not a JSON object");
  }
  // A value of the wrong type counts as missing, so a numeric "fen" starts a new game as if none
  // had been given.
  auto text = [&](const char* key) -> std::optional<std::string> {
    if (!body.contains(key) || !body[key].is_string()) return std::nullopt;
    return body[key].get<std::string>();
  };
  // Only non-negative whole numbers count: -1 or 2.0 is treated as missing, which goto reports as
  // an error while a move goes on without a ply.
  auto ply = [&]() -> std::optional<std::size_t> {
    if (!body.contains("ply") || !body["ply"].is_number_unsigned()) return std::nullopt;
    return body["ply"].get<std::size_t>();
  };
  std::string problem;
  if (action == "new") {
    problem = session->NewGame(text("fen"));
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
  } else if (action == "pgn") {
    const std::optional<std::string> pgn = text("pgn");
    problem = pgn ? session->ImportPgn(*pgn) : "a PGN import needs the PGN text";
  } else if (action == "close") {
    std::shared_ptr<GameSession> closing;
    {
      // The game is looked up again because the lock was released after the first lookup, and
      // another close or the idle sweep may have removed it since. Whoever erases the entry closes
      // the game, and does so after releasing the lock, so that ending an engine holds up no other
      // game. The reply is the same either way.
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
    // The current state goes along with the error, so the page can show the game as it stands
    // after a refused request.
    json reply = {{"error", problem}, {"state", session->State()}};
    res.status = 400;
    res.set_content(reply.dump(), "application/json");
    return;
  }
  res.set_content(json{{"state", session->State()}}.dump(), "application/json");
}

// Takes one of the game's stream places and hands httplib two callbacks that outlive this call:
// one produces events, the other gives the place back when the response ends.
void GuiServer::Impl::Stream(const httplib::Request& req, httplib::Response& res) {
  std::shared_ptr<GameSession> session = SessionOf(req, res);
  if (!session) return;
  const std::string id = req.get_param_value("session");
  {
    std::lock_guard<std::mutex> lock(sessionsMutex);
    // Check and increment share one lock, so two pages opening together cannot both take the last
    // place. An id without an entry starts at 0, and a fourth stream is refused.
    if (streams[id] >= int(StreamsPerSession)) return SendError(res, 503, "too many pages show this game");
    ++streams[id];
  }
  session->StreamOpened();
  // Versions start at 0 here while a game's start at 1, so a new stream finds both state and
  // analysis newer and sends them at once. It is shared because the callback is stored and called
  // many times after Stream has returned.
  struct Seen {
    u64 state = 0, analysis = 0;
    match::Clock::time_point lastAnalysis{};
  };
  auto seen = std::make_shared<Seen>();
  res.set_header("Cache-Control", "no-store");
  res.set_chunked_content_provider(
      "text/event-stream",
      [session, seen](std::size_t, httplib::DataSink& sink) {
        bool stateChanged = false, analysisChanged = false;
        u64 stateSeen = seen->state, analysisSeen = seen->analysis;
        const bool changed = session->WaitForChange(stateSeen, analysisSeen, StreamHeartbeat, stateChanged, analysisChanged);
        std::string out;
        if (stateChanged) {
          seen->state = stateSeen;
          out += "event: state\ndata: " + session->State().dump() + "\n\n";
        }
        if (analysisChanged) {
          const auto now = match::Clock::now();
          // If the last analysis went out 30 ms ago, this waits the remaining 70 ms. A state
          // change in the same piece skips the wait, so that a move reaches the page without
          // delay.
          if (now - seen->lastAnalysis < AnalysisInterval && !stateChanged) {
            std::this_thread::sleep_for(AnalysisInterval - (now - seen->lastAnalysis));
          }
          // The version noted was read before the pause and the analysis is fetched after it, so
          // the content is at least as new as the version. An update that falls in between may be
          // sent twice but is not missed.
          seen->analysis = analysisSeen;
          seen->lastAnalysis = match::Clock::now();
          out += "event: analysis\ndata: " + session->Analysis().dump() + "\n\n";
        }
        // The closed flag is looked at only when nothing is new, so pending changes still go out
        // before the stream ends. A line that starts with a colon is a comment in the event-stream
        // format, which browsers ignore.
        if (!changed && !stateChanged && !analysisChanged) {
          if (session->Closed()) return false;
          out = ": still here\n\n";
        }
        return sink.write(out.data(), out.size());
      },
      [this, session, id](bool) {
        // The lambda's own copy of the session keeps the game alive up to this call, even if it
        // was closed and removed in the meantime.
        session->StreamClosed();
        std::lock_guard<std::mutex> lock(sessionsMutex);
        --streams[id];
      });
}

void GuiServer::Impl::Routes() {
  http.set_payload_max_length(settings.maxRequestBytes);
  http.new_task_queue = [] { return new httplib::ThreadPool(ServerThreads); };
  // Handled ends the request with the refusal already written, and Unhandled lets it go on to its
  // route. The routes below therefore make no token check of their own.
  http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    return Authorized(req, res) ? httplib::Server::HandlerResponse::Unhandled : httplib::Server::HandlerResponse::Handled;
  });
  http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // Replies that already carry a message are kept; only errors raised by httplib itself, with no
    // body, get one here.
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
        // The page is sent with the token written into it, so the browser is told not to keep a
        // copy.
        res.set_header("Cache-Control", "no-store");
        res.set_content(Replaced(file.content, TokenPlaceholder, settings.token), ContentTypeOf(file.name));
      }
    }
  });
  // The text files name each other with the token, which they are given as they are sent.
  http.Get(R"(/([a-z_]+\.(js|css|png|woff2)))", [this](const httplib::Request& req, httplib::Response& res) {
    for (const WebFile& file : WebFiles()) {
      if (file.name != req.matches[1].str()) continue;
      // Only scripts and style sheets have the token filled in; images and fonts go out byte for
      // byte.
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
      res.set_content(session->ExportPgn(), "application/x-chess-pgn; charset=utf-8");
    }
  });
  http.Post(R"(/api/([a-z]+))", [this](const httplib::Request& req, httplib::Response& res) { Act(req, res); });
}

// Idle games are taken out of the map under the lock and closed after it is released, so that
// requests for other games need not wait for engines to end.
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

// The swap empties the map in one step, so a second call finds only games added since. Both Stop
// and Run rely on that.
void GuiServer::Impl::CloseAll() {
  std::map<std::string, std::shared_ptr<GameSession>> closing;
  {
    std::lock_guard<std::mutex> lock(sessionsMutex);
    closing.swap(sessions);
  }
  for (auto& [id, session] : closing) session->Close();
}

// The settings must be in place before Routes, which reads the request size limit from them.
GuiServer::GuiServer(ServerSettings settings) : impl(std::make_unique<Impl>()) {
  impl->settings = std::move(settings);
  if (impl->settings.token.empty()) impl->settings.token = RandomToken();
  impl->Routes();
}

// The reaper exists only if Run was called, and it must be joined before Impl goes because it uses
// the mutexes and maps there.
GuiServer::~GuiServer() {
  Stop();
  if (impl->reaper.joinable()) impl->reaper.join();
}

// For port 0 the system picks the port, which is stored because both Url and the Host check need
// the real number.
std::string GuiServer::Bind() {
  if (impl->settings.port == 0) {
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

std::string GuiServer::Url() const {
  const std::string& host = impl->settings.host;
  const std::string shown = host == "0.0.0.0" || host == "::" ? "127.0.0.1" : host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return "http://" + shown + ":" + std::to_string(impl->port) + "/?token=" + impl->settings.token;
}

void GuiServer::Run() {
  impl->reaper = std::thread([this] {
    std::unique_lock<std::mutex> lock(impl->reaperMutex);
    while (!impl->stopping) {
      // Wakes every two seconds to sweep, or at once when Stop notifies. The lock is released
      // during the sweep so that Stop can set the flag without waiting for engines to end.
      impl->reaperWake.wait_for(lock, std::chrono::seconds(2));
      if (impl->stopping) break;
      lock.unlock();
      impl->CloseIdleSessions();
      lock.lock();
    }
  });
  impl->http.listen_after_bind();
  // A request under way during Stop may have stored a new game after the map was emptied there;
  // this closes it once serving has ended.
  impl->CloseAll();
}

void GuiServer::Stop() {
  {
    // Setting the flag under the reaper's lock means it cannot change between the reaper's check
    // and its wait, where the notification would be lost.
    std::lock_guard<std::mutex> lock(impl->reaperMutex);
    impl->stopping = true;
  }
  impl->reaperWake.notify_all();
  // The streams end once their games are closed; the server waits for them before it returns.
  impl->CloseAll();
  // Comes after the games are closed, because an open stream would otherwise go on sending
  // heartbeats and keep its thread busy.
  impl->http.stop();
}

}  // namespace zem::gui
