#pragma once

// Builds book records from games that users have: counts how often each move was played from
// each position and turns the counts into weights.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/position.h"
#include "board/types.h"
#include "book/book_record.h"
#include "book/game_reader.h"
#include "support/int_types.h"

namespace zem {

struct BookBuildOptions {
  int maxPly = 0;    // moves counted per game from its start; 0 counts every move
  int minCount = 1;  // a move played fewer times from a position is left out
};

// The move an input word names when it is a piece move of the side to move (isValidMove), else
// 0; the caller's makeMove settles whether it leaves the mover's king attacked. The word may be
// written h2e2 or in ICCS form (H2-E2).
Move validMoveFromText(const Position& position, std::string_view word);

class BookBuilder {
 public:
  explicit BookBuilder(BookBuildOptions options) : options_(options) {}

  // Reads a file of move lines or a PGN file (told apart by their first tag) and counts the
  // moves of its games. False, with the reason in *error, when the file cannot be read.
  bool addFile(const std::string& path, std::string* error);
  // Counts the moves of games read from sourceName. A game ends at its first move that is not
  // legal, with a warning naming the source and the line.
  void addGames(const std::vector<GameText>& games, std::string_view sourceName);

  // One record per move of a position played at least minCount times, weighted by the count
  // (at most 65535), sorted as a book file holds them.
  std::vector<BookRecord> records() const;

  const std::vector<std::string>& warnings() const { return warnings_; }
  int gamesRead() const { return gamesRead_; }
  i64 movesCounted() const { return movesCounted_; }

 private:
  void addGame(const GameText& game, std::string_view sourceName, Position& position);

  BookBuildOptions options_;
  std::map<std::pair<u64, Move>, u32> counts_;
  std::vector<std::string> warnings_;
  int gamesRead_ = 0;
  i64 movesCounted_ = 0;
};

}  // namespace zem
