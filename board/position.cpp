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

void Position::copyFrom(const Position& other) {
  std::memcpy(static_cast<void*>(this), &other, sizeof *this);
}

}  // namespace zem
