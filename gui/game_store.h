#pragma once

// The game library: every game of the page in one SQLite file, saved as it is played, so that a
// reload, a closed tab or a restarted server finds it again. Each save is one transaction, and
// the file is in write-ahead mode: a server killed at any moment leaves the last saved move.
// A damaged file, or one that another program holds locked, is left as it is and named in the
// message, never replaced.

#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/int_types.h"

struct sqlite3;

namespace zem::gui {

struct StoredGame {
  i64 id = 0;                    // 0: not yet in the library
  std::string created, updated;  // local time, "2027-01-04 09:40"
  std::string red, black;        // "player" or the engine's name
  std::string level;             // the level it was played at, in words
  std::string result;            // "1-0", "0-1", "1/2-1/2" or "*"
  std::string reason;            // why it ended, empty while it goes on
  std::string opening;           // the opening's name, empty when it has none
  std::string startFen;
  i64 plies = 0;
  // The session's own record of the game: moves, settings, clocks, cursor (not read here).
  nlohmann::json record = nlohmann::json::object();
};

// The local time now in strftime's format.
std::string LocalTime(const char* format);

// The library's file when no --db is given: $XDG_DATA_HOME/zem/games.sqlite, else
// ~/.local/share/zem/games.sqlite; empty when neither is known.
std::string DefaultLibraryPath();

class GameStore {
 public:
  GameStore() = default;
  ~GameStore();
  GameStore(const GameStore&) = delete;
  GameStore& operator=(const GameStore&) = delete;

  // Opens the file, creating it and its folder when missing; ":memory:" keeps the games in
  // memory only. Empty on success, else a message that names the file and what to do.
  std::string Open(const std::string& path);
  bool IsOpen() const { return db != nullptr; }
  const std::string& Path() const { return path; }

  // Writes the game, giving it an id when it has none; empty on success, else why not.
  std::string Save(StoredGame& game);
  std::optional<StoredGame> Load(i64 id);
  // The games with at least one move, newest first, without their records.
  std::vector<StoredGame> List(std::size_t most);
  // The newest game that is not over and not among `open`, if any.
  std::optional<i64> LatestUnfinished(const std::vector<i64>& open);
  std::string Remove(i64 id);

 private:
  std::string Problem(const char* doing);
  std::mutex mutex;
  sqlite3* db = nullptr;
  std::string path;
};

}  // namespace zem::gui
