#include "board/position.h"

#include <cstring>

#include "board/tables.h"

namespace zem {

Position::Position() {
  // The keys are read while loading, so the tables must exist before the first position.
  buildTables();
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  loadFen(StartFen);
}

void Position::copyFrom(const Position& other) { std::memcpy(static_cast<void*>(this), &other, sizeof *this); }

void Position::startHistory() {
  HistoryEntry& root = history[0];
  root.move = 0;
  root.moved = 0;
  root.captured = 0;
  collectCheckers(side(), checkInfo[0]);
  root.status = isInCheck(side()) ? StatusCheck : StatusNone;
  historyCount = 1;
  searchPly = 0;
  std::memset(repetitionPly, 0, sizeof repetitionPly);
}

}  // namespace zem
