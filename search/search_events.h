#pragma once

// The search's side of the conversation with a controller: what a search reports and what it
// asks while it runs, in no dialect's words. protocol/ speaks it once for UCCI and once for UCI;
// a search without events reports nothing and hears nothing.

#include "board/types.h"
#include "book/opening_book.h"
#include "support/int_types.h"

namespace zem {

struct MainSearch;

// What the controller said since the search last asked.
enum class ControllerWord : i32 {
  Nothing,    // no line was waiting
  Stop,       // stop now and answer
  Quit,       // stop now; the program ends after the answer
  PonderHit,  // the move pondered on was played: the clock runs for us now
  Other,      // a line the search has no use for (answered or kept by the dialect)
};

// One root line; its moves end at the first 0 move.
struct RootLineReport {
  i32 depth;
  i32 multipv;  // 1 for the best line
  i32 score;
  i32 alpha;  // the window it was searched with: a score outside it is a bound
  i32 beta;
  const Move* moves;
};

// The reports get the main search, whose figures (nodes, time, table use) and root position
// they may read; a line's moves may be played on that position and must be taken back.
class SearchEvents {
 public:
  virtual ~SearchEvents() = default;
  // An answer that needed no search (a king left en prise, a single legal move).
  virtual void Answered(MainSearch& search, i32 depth, i32 score, Move move) = 0;
  // A new best move of the first root line, during an iteration.
  virtual void RootLineImproved(MainSearch& search, const RootLineReport& line) = 0;
  // A finished iteration's root lines, best first.
  virtual void RootLineFinished(MainSearch& search, const RootLineReport& line) = 0;
  // Each playable move of the book, before the choice among them.
  virtual void BookMoveOffered(const BookMove& move) = 0;
  // The moves the root was to be restricted to hold no legal move: every move is searched.
  virtual void SearchMovesIgnored() = 0;
  // The answer: a move (with resign when there is none to play), or no move at all.
  virtual void BestMove(MainSearch& search, Move move, bool resign) = 0;
  virtual void NoBestMove(MainSearch& search) = 0;
  // Reads one waiting line, answering at once what needs no search (readiness).
  virtual ControllerWord Listen() = 0;
};

}  // namespace zem
