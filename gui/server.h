#pragma once

// The page's server: HTTP on one address, every request carrying the session token and none
// from a foreign origin, JSON requests of bounded size, a bounded number of games, each with its
// own engine, and server-sent events for the game's state and the engine's analysis.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "match/engine/engine_config.h"

namespace zem::gui {

struct ServerSettings {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: any free port
  match::EngineConfig engine;
  std::size_t maxSessions = 4;
  std::size_t maxRequestBytes = 64 * 1024;
  std::chrono::seconds idleLimit{60};    // a game without an open page this long leaves memory (not the library)
  std::string token;                     // empty: a random one
  std::string libraryPath = ":memory:";  // the SQLite file of the game library
};

class GuiServer {
 public:
  explicit GuiServer(ServerSettings settings);
  ~GuiServer();
  GuiServer(const GuiServer&) = delete;
  GuiServer& operator=(const GuiServer&) = delete;

  // Opens the game library and binds the address; empty on success, else why not.
  std::string Bind();
  int Port() const;
  const std::string& Token() const;
  // The address to open, token included: the first of Urls().
  std::string Url() const;
  // Every address the page can be opened at: the machine's own addresses when it listens on all.
  std::vector<std::string> Urls() const;
  // A warning to print before the addresses, empty on a loopback address.
  std::string ExposureWarning() const;
  // Serves until Stop; every engine is ended on the way out.
  void Run();
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

// 128 random bits in hex.
std::string RandomToken();

// The names and addresses this machine answers to: its host name, localhost and the addresses
// of its network interfaces (IPv6 ones in brackets).
std::vector<std::string> MachineHostNames();

}  // namespace zem::gui
