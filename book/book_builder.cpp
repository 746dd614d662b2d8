/*
 * Replays games and counts how often each move was chosen in each position, then turns the counts
 * into book records. A file is read whole, parsed as PGN or as move lines, and handed to addGames,
 * which plays every game on one reused Position. Counts add up over all sources until records()
 * filters and caps them, and calling it leaves them unchanged.
 */
#include "book/book_builder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "board/tables.h"
#include "support/system_paths.h"

namespace zem {

namespace {

constexpr u32 kMaxWeight = 65535;

bool readWholeFile(const std::string& path, std::string* text, std::string* error) {
  std::ifstream in(MxFileSystemPath(path), std::ios::binary);
  if (!in) {
    *error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) {
    *error = "cannot read " + path;
    return false;
  }
  *text = content.str();
  return true;
}

}  // namespace

Move validMoveFromText(const Position& position, std::string_view word) {
  const std::string text = normalizeMoveText(word);
  if (text.empty()) return NoMove;
  // textToMove only names playing squares, which is all isValidMove needs.
  const Move move = textToMove(text);
  return move != NoMove && position.isValidMove(move) ? move : NoMove;
}

bool BookBuilder::addFile(const std::string& path, std::string* error) {
  std::string text;
  if (!readWholeFile(path, &text, error)) return false;
  addGames(looksLikePgn(text) ? parsePgn(text) : parseMoveLines(text), path);
  return true;
}

void BookBuilder::addGames(const std::vector<GameText>& games, std::string_view sourceName) {
  buildTables();
  auto position = std::make_unique<Position>();
  for (const GameText& game : games) addGame(game, sourceName, *position);
}

void BookBuilder::addGame(const GameText& game, std::string_view sourceName, Position& position) {
  position.loadFen(game.fen.empty() ? StartFen : std::string_view(game.fen));
  ++gamesRead_;
  int ply = 0;
  for (const GameMove& word : game.moves) {
    // With maxPly 2, plies 0 and 1 are counted and the game stops before its third move.
    if (options_.maxPly > 0 && ply >= options_.maxPly) return;
    // The history has room for MaxHistory - 1 moves; a game that long is counted that far.
    if (position.historyCount >= static_cast<u32>(MaxHistory)) return;
    // The key is taken before makeMove, since the count belongs to the position the move was
    // chosen in.
    const u64 key = position.key;
    const Move move = validMoveFromText(position, word.text);
    // makeMove runs only for a move that passed the first test. Moves counted earlier in the game
    // stay counted when it stops here.
    if (move == NoMove || !position.makeMove(move)) {
      warnings_.push_back(std::string(sourceName) + ":" + std::to_string(word.line) + ": illegal move '" + word.text +
                          "' in the game starting on line " + std::to_string(game.line) +
                          "; the rest of that game is skipped");
      return;
    }
    ++counts_[{key, move}];
    ++movesCounted_;
    ++ply;
  }
}

std::vector<BookRecord> BookBuilder::records() const {
  std::vector<BookRecord> records;
  for (const auto& [keyAndMove, count] : counts_) {
    // The lower bound of 1 matters for the cast: a minCount of -1 would become 4294967295 and drop
    // nearly every move.
    if (count < static_cast<u32>(std::max(options_.minCount, 1))) continue;
    // A count of 70000 is stored as 65535; without the cap the 16-bit cast would wrap it to 4464.
    records.push_back({keyAndMove.first, keyAndMove.second, static_cast<u16>(std::min(count, kMaxWeight))});
  }
  sortBookRecords(records);
  return records;
}

}  // namespace zem
