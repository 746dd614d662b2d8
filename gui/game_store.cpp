/*
 * Keeps games as rows of one SQLite table, reached through a single connection that the public
 * calls share under one mutex. Open has to succeed first: until then the handle is null, saving
 * and removing answer with a message, and the lookups come back empty. Each query runs through a
 * small statement wrapper that is bound, stepped and then finalized when it leaves scope. When
 * saving, deleting or opening fails, the text is built from the connection's last error, while a
 * failed lookup just looks like a missing game.
 */
#include "gui/game_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace zem::gui {

namespace {

// Run at each opening, so both statements must do nothing when the table and index exist.
// AUTOINCREMENT keeps the id of a deleted game from being given to a later one.
constexpr const char* Schema =
    "CREATE TABLE IF NOT EXISTS games ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, created TEXT NOT NULL, updated TEXT NOT NULL,"
    " red TEXT NOT NULL, black TEXT NOT NULL, level TEXT NOT NULL, result TEXT NOT NULL,"
    " reason TEXT NOT NULL, opening TEXT NOT NULL, start_fen TEXT NOT NULL, plies INTEGER NOT NULL,"
    " record TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS games_by_update ON games(updated);";

// A prepared statement, finalized on the way out.
class Statement {
 public:
  // A failed prepare leaves the pointer null, so callers test Ok() before binding or stepping.
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &statement, nullptr); }
  ~Statement() { sqlite3_finalize(statement); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool Ok() const { return statement != nullptr; }
  // SQLITE_TRANSIENT makes SQLite copy the text at once, which lets callers pass temporaries such
  // as record.dump(). Parameters count from 1, result columns from 0.
  void Bind(int at, const std::string& text) { sqlite3_bind_text(statement, at, text.c_str(), -1, SQLITE_TRANSIENT); }
  void Bind(int at, i64 n) { sqlite3_bind_int64(statement, at, n); }
  int Step() { return sqlite3_step(statement); }
  // A NULL column reads as an empty string. The text is copied because SQLite's pointer dies with
  // the next step.
  std::string Text(int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? reinterpret_cast<const char*>(text) : "";
  }
  i64 Int(int column) { return sqlite3_column_int64(statement, column); }

 private:
  sqlite3_stmt* statement = nullptr;
};

// The order is tied to the indexes in ReadColumns. Load appends record after these eleven, which
// makes it column 11.
constexpr const char* Columns = "id, created, updated, red, black, level, result, reason, opening, start_fen, plies";

StoredGame ReadColumns(Statement& row) {
  StoredGame game;
  game.id = row.Int(0);
  game.created = row.Text(1);
  game.updated = row.Text(2);
  game.red = row.Text(3);
  game.black = row.Text(4);
  game.level = row.Text(5);
  game.result = row.Text(6);
  game.reason = row.Text(7);
  game.opening = row.Text(8);
  game.startFen = row.Text(9);
  game.plies = row.Int(10);
  return game;
}

}  // namespace

std::string LocalTime(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[64] = "";
  if (::localtime_r(&now, &local) != nullptr) std::strftime(text, sizeof text, format, &local);
  return text;
}

std::string DefaultLibraryPath() {
  std::filesystem::path base;
  // A relative XDG_DATA_HOME is passed over, as if it were unset, and HOME is tried.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
    base = data;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    return {};
  }
  return (base / "zem" / "games.sqlite").string();
}

GameStore::~GameStore() {
  if (db != nullptr) sqlite3_close(db);
}

// Reads the connection's last error, so it must be called under the lock, before closing the
// handle or making another call that could replace that error.
std::string GameStore::Problem(const char* doing) {
  const int code = sqlite3_errcode(db);
  std::string message = "the game library " + path + " ";
  if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
    message += "is locked by another program (another zemtool gui?): " + std::string(doing) + " waited in vain";
  } else if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) {
    message += "is damaged (" + std::string(sqlite3_errmsg(db)) +
               "); it is left as it is: move it away, or start with --db and another file";
  } else if (code == SQLITE_READONLY || code == SQLITE_CANTOPEN || code == SQLITE_PERM) {
    message += "cannot be written (" + std::string(sqlite3_errmsg(db)) + ")";
  } else {
    message += "failed while " + std::string(doing) + ": " + sqlite3_errmsg(db);
  }
  return message;
}

std::string GameStore::Open(const std::string& file) {
  std::lock_guard<std::mutex> lock(mutex);
  path = file;
  if (file != ":memory:") {
    // A folder that cannot be created is not reported here: opening the file then fails and gives
    // the message.
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
  }
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails. The message is taken from it
    // first, then it is closed and nulled so that IsOpen stays false.
    std::string problem = Problem("opening it");
    sqlite3_close(db);
    db = nullptr;
    return problem;
  }
  // Another program's write is waited for a little before the save gives up.
  sqlite3_busy_timeout(db, 3000);
  // A damaged file shows itself here, on its first read, before anything is written to it.
  const char* setup[] = {"PRAGMA quick_check;", "PRAGMA journal_mode=WAL;", "PRAGMA synchronous=NORMAL;", Schema};
  for (const char* sql : setup) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      // The error copy is freed unused, since Problem takes the same text from the connection.
      sqlite3_free(error);
      std::string problem = Problem("reading it");
      sqlite3_close(db);
      db = nullptr;
      return problem;
    }
  }
  return {};
}

std::string GameStore::Save(StoredGame& game) {
  std::lock_guard<std::mutex> lock(mutex);
  if (db == nullptr) return "no game library is open";
  // Year first and zero-padded, so that sorting as text is sorting by time: "2027-01-04 09:40:05"
  // comes before "2027-01-04 10:00:00".
  game.updated = LocalTime("%Y-%m-%d %H:%M:%S");
  if (game.created.empty()) game.created = game.updated;
  // Both statements number their first eleven parameters alike, so one run of binds serves either;
  // only the update has ?12. A new game is inserted with id 0 and gets, say, 7, and its next save
  // updates row 7.
  const char* sql =
      game.id == 0
          ? "INSERT INTO games (created, updated, red, black, level, result, reason, opening, start_fen, plies, record)"
            " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"
          : "UPDATE games SET created=?1, updated=?2, red=?3, black=?4, level=?5, result=?6, reason=?7,"
            " opening=?8, start_fen=?9, plies=?10, record=?11 WHERE id=?12";
  Statement statement(db, sql);
  if (!statement.Ok()) return Problem("saving a game");
  statement.Bind(1, game.created);
  statement.Bind(2, game.updated);
  statement.Bind(3, game.red);
  statement.Bind(4, game.black);
  statement.Bind(5, game.level);
  statement.Bind(6, game.result);
  statement.Bind(7, game.reason);
  statement.Bind(8, game.opening);
  statement.Bind(9, game.startFen);
  statement.Bind(10, game.plies);
  statement.Bind(11, game.record.dump());
  if (game.id != 0) statement.Bind(12, game.id);
  if (statement.Step() != SQLITE_DONE) return Problem("saving a game");
  // The last row id belongs to the connection, so the lock must still be held for it to be this
  // insert's.
  if (game.id == 0) game.id = sqlite3_last_insert_rowid(db);
  return {};
}

std::optional<StoredGame> GameStore::Load(i64 id) {
  std::lock_guard<std::mutex> lock(mutex);
  if (db == nullptr) return std::nullopt;
  Statement statement(db, (std::string("SELECT ") + Columns + ", record FROM games WHERE id=?1").c_str());
  if (!statement.Ok()) return std::nullopt;
  statement.Bind(1, id);
  if (statement.Step() != SQLITE_ROW) return std::nullopt;
  StoredGame game = ReadColumns(statement);
  // With exceptions off, bad JSON gives a discarded value. An empty object replaces it, so the
  // game still loads with its columns.
  game.record = nlohmann::json::parse(statement.Text(11), nullptr, false);
  if (game.record.is_discarded() || !game.record.is_object()) game.record = nlohmann::json::object();
  return game;
}

std::vector<StoredGame> GameStore::List(std::size_t most) {
  std::lock_guard<std::mutex> lock(mutex);
  std::vector<StoredGame> games;
  if (db == nullptr) return games;
  // The id breaks ties between games saved within the same second.
  Statement statement(
      db, (std::string("SELECT ") + Columns + " FROM games WHERE plies > 0 ORDER BY updated DESC, id DESC LIMIT ?1")
              .c_str());
  if (!statement.Ok()) return games;
  statement.Bind(1, i64(most));
  while (statement.Step() == SQLITE_ROW) games.push_back(ReadColumns(statement));
  return games;
}

std::optional<i64> GameStore::LatestUnfinished(const std::vector<i64>& open) {
  std::lock_guard<std::mutex> lock(mutex);
  if (db == nullptr) return std::nullopt;
  Statement statement(db, "SELECT id FROM games WHERE result='*' AND plies > 0 ORDER BY updated DESC, id DESC");
  if (!statement.Ok()) return std::nullopt;
  // Rows come newest first, so the first id not in the list is the answer: with rows 9, 7, 4 and 9
  // open, it returns 7.
  while (statement.Step() == SQLITE_ROW) {
    const i64 id = statement.Int(0);
    if (std::find(open.begin(), open.end(), id) == open.end()) return id;
  }
  return std::nullopt;
}

std::string GameStore::Remove(i64 id) {
  std::lock_guard<std::mutex> lock(mutex);
  if (db == nullptr) return "no game library is open";
  Statement statement(db, "DELETE FROM games WHERE id=?1");
  if (!statement.Ok()) return Problem("deleting a game");
  statement.Bind(1, id);
  if (statement.Step() != SQLITE_DONE) return Problem("deleting a game");
  // Deleting a missing id still ends in SQLITE_DONE, so only the change count tells that no row
  // matched.
  if (sqlite3_changes(db) == 0) return "there is no game " + std::to_string(id) + " in the library";
  return {};
}

}  // namespace zem::gui
