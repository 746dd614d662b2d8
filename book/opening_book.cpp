#include "book/opening_book.h"

#include <memory>

#include "book/book_file.h"

namespace zem {

namespace {

// A record's move is offered only when it names two playing squares (the attack tables are
// indexed by them), is a piece move of the side to move and does not leave its king attacked.
bool isPlayable(Position& position, Move move) {
  if (!inBoard[fromSquare(move)] || !inBoard[toSquare(move)]) return false;
  if (!position.isValidMove(move)) return false;
  if (!position.makeMove(move)) return false;
  position.unmakeMove();
  return true;
}

// Collects the playable moves of the run of records with the position's key; false when the
// book has no record with that key.
bool collectRun(const BookFile& file, Position& position, bool mirrored, BookLookup* lookup) {
  i64 index = findFirstRecord(file, position.key);
  if (index < 0) return false;
  const i64 end = index + kMaxBookRunRecords;
  BookRecord record;
  // The walk stops at the end of the run, at the end of the file, after the last slot and after
  // the most records a run may have.
  for (; lookup->count < kMaxBookMoves && index < end && file.readRecord(index, &record) &&
         record.positionKey == position.key;
       ++index) {
    if (!isPlayable(position, record.move)) continue;
    lookup->moves[lookup->count++] = {mirrored ? mirrorMove(record.move) : record.move, record.weight};
  }
  return true;
}

}  // namespace

BookLookup lookupBookMoves(const Position& position, const std::string& path) {
  BookLookup lookup;
  const BookFile file(path);
  if (!file.isOpen() || file.recordCount() == 0) return lookup;
  // A position is about 50 KB: the private copy goes on the heap, not on the search's stack.
  auto copy = std::make_unique<Position>();
  copy->copyFrom(position);
  if (collectRun(file, *copy, false, &lookup)) return lookup;
  copy->mirrorPosition();
  lookup.mirrored = collectRun(file, *copy, true, &lookup);
  return lookup;
}

std::string bookInfoLine(const BookMove& entry) {
  return "info depth 0 score " + std::to_string(entry.weight) + " pv " + moveToText(entry.move);
}

Move chooseBookMove(const BookLookup& lookup, RandomPair& random) {
  u64 total = 0;
  for (int i = 0; i < lookup.count; ++i) total += lookup.moves[i].weight;
  if (total == 0) return NoMove;
  i64 remaining = static_cast<i64>(random.next64() % total);
  for (int i = 0; i < lookup.count; ++i) {
    remaining -= lookup.moves[i].weight;
    if (remaining < 0) return lookup.moves[i].move;
  }
  return NoMove;  // not reached: the remainder is below the total
}

Move probeBook(const Position& position, const std::string& bookPath, RandomPair& random,
               const BookLineSink& writeLine) {
  const BookLookup lookup = lookupBookMoves(position, bookPath);
  for (int i = 0; i < lookup.count; ++i) {
    if (writeLine) writeLine(bookInfoLine(lookup.moves[i]));
  }
  return chooseBookMove(lookup, random);
}

}  // namespace zem
