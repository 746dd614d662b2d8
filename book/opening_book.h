#pragma once

// The opening book: a file of 16-byte records sorted by position key (book/book_record.h),
// looked up by binary search for the position and, failing that, for its left-right mirror.
// The file is opened read-only on every probe and closed again; nothing of it is kept.

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "board/isaac.h"
#include "board/position.h"
#include "board/types.h"
#include "support/int_types.h"

namespace zem {

// At most this many moves of one position take part in a probe.
inline constexpr int kMaxBookMoves = 128;
// Records of one run read at most: a real book holds a few dozen for a position, and a damaged or
// hostile file with millions would keep the engine from answering while they are read.
inline constexpr i64 kMaxBookRunRecords = 1024;

struct BookMove {
  Move move = NoMove;
  u16 weight = 0;
};

// The playable moves a book offers for one position, in file order. Every move names two
// playing squares, passes isValidMove and is accepted by makeMove in that position.
struct BookLookup {
  std::array<BookMove, kMaxBookMoves> moves{};
  int count = 0;
  bool mirrored = false;  // found for the mirror image; the moves are already mirrored back
};

// Receives one output line of a probe, without its line end.
using BookLineSink = std::function<void(std::string_view line)>;

// Reads the moves of the book at path for the position (which is not changed). A missing,
// unreadable or damaged file gives an empty lookup; of a run of records with one key only the
// first kMaxBookRunRecords are read.
BookLookup lookupBookMoves(const Position& position, const std::string& path);

// The "info" line that announces one book move: "info depth 0 score WEIGHT pv MOVE".
std::string bookInfoLine(const BookMove& entry);

// A move chosen at random in proportion to the weights (one next64 draw from random), or 0
// without a draw when the weights add up to 0. Moves of weight 0 are never chosen.
Move chooseBookMove(const BookLookup& lookup, RandomPair& random);

// The probe of the search driver: looks the position up, writes one "info" line per playable
// book move through writeLine, and returns the chosen move, or 0 when the book offers none.
Move probeBook(const Position& position, const std::string& bookPath, RandomPair& random,
               const BookLineSink& writeLine);

}  // namespace zem
