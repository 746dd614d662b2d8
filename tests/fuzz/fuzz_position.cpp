// FEN and move texts as the controller sends them. The first line of the input is the rest of a
// "position" command, an optional second line the rest of a "banmoves" command; both go through
// the parser and the engine's handlers. A FEN that no game can reach must leave the position as
// it was. The position reached must keep every invariant of the
// board (board and piece squares agree, masks, material bits, key and lock equal to their
// recomputation), every legal move must make and take back cleanly, and a depth-2 search through
// the driver must leave the position as it was and answer a legal, unbanned move, or no move
// exactly when the driver's rules say so.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/isaac.h"
#include "board/movegen.h"
#include "board/perft.h"
#include "board/position.h"
#include "board/position_text.h"
#include "board/tables.h"
#include "protocol/ucci_command.h"
#include "search/main_search.h"
#include "tests/board/board_test_support.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/soak/driver_answer.h"

namespace zem::fuzz {
namespace {

void RequireResult(const ::testing::AssertionResult& result) {
  if (!result) Fail(result.message());
}

// One engine for the whole run, with the smallest table: a fuzz input is one short search.
MainSearch& FuzzEngine() {
  static MainSearch* engine = [] {
    buildTables();
    processRandomPair().seedZero();
    auto* e = new MainSearch();
    e->shared.hashTable.ResizeHashTable(HashTable::MinLog2Bytes);
    return e;
  }();
  return *engine;
}

// Each legal move made and taken back: the position after it is consistent, and taking it back
// restores every byte that matters.
void CheckMoves(Position& position) {
  auto before = std::make_unique<Position>();
  std::memcpy(static_cast<void*>(before.get()), &position, sizeof position);
  MoveEntry list[MaxMoveEntries];
  int count = generateCaptures(position, list);
  count += generateQuietMoves(position, list + count);
  Require(count <= MaxGeneratedMoves, "more moves generated than a list holds");
  for (int i = 0; i < count; ++i) {
    const Move move = list[i].move;
    Require(position.isValidMove(move), "a generated move fails isValidMove");
    if (!position.makeMove(move)) continue;
    RequireResult(zem::testing::isConsistent(position));
    position.unmakeMove();
    RequireResult(zem::testing::restoredExactly(*before, position));
  }
}

}  // namespace
}  // namespace zem::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zem;
  using namespace zem::fuzz;
  MainSearch& engine = FuzzEngine();
  const std::vector<MxStringW> lines = SplitLines(DecodeInput(data, size));

  UcciCommand command;
  MxStringW positionLine(u"position ");
  positionLine.Append(lines[0]);
  ParseCommandLine(positionLine, command);
  Require(command.code == CommandCode::Position, "a position line is not a position command");
  auto kept = std::make_unique<Position>();
  std::memcpy(static_cast<void*>(kept.get()), &engine.thread.position, sizeof(Position));
  if (!SetPosition(engine.thread.position, command.positionText, command.moveTexts).empty()) {
    // A FEN no game can reach is refused: the engine keeps every byte of the position it had.
    Require(std::memcmp(static_cast<const void*>(kept.get()), &engine.thread.position, sizeof(Position)) == 0,
            "a refused position changed the position");
    return 0;
  }
  engine.shared.bannedMoves.clear();
  if (lines.size() > 1) {
    MxStringW banLine(u"banmoves ");
    banLine.Append(lines[1]);
    ParseCommandLine(banLine, command);
    SetBannedMoves(engine.shared.bannedMoves, command.bannedMoveTexts);
  }

  Position& position = engine.thread.position;
  RequireResult(zem::testing::isConsistent(position));
  Require(position.historyCount <= MaxGameHistory, "more moves applied than a game holds");
  CheckMoves(position);

  // A reproducible search: an empty table without the opening seed, no book, no output.
  engine.shared.hashTable.ClearHashTable();
  engine.shared.hashTable.seeded = false;
  engine.shared.settings.useBook = false;
  engine.ponder = false;
  engine.shared.limits = SearchLimits{};
  engine.shared.limits.mode = ModeDepth;
  engine.shared.limits.depthLimit = 2;
  // The driver prepares the evaluation area first; prepared here too, every byte of the
  // position must be the same after the search.
  ResetSearchState(engine);
  auto before = std::make_unique<Position>();
  std::memcpy(static_cast<void*>(before.get()), &position, sizeof position);

  Move answer = NoMove;
  RunSearch(engine, &answer);
  RequireResult(zem::testing::restoredExactly(*before, position));
  const soak::ExpectedAnswer expected = soak::ExpectedAnswerFor(position, engine.shared.bannedMoves);
  if (!expected.Allows(answer)) {
    Fail((fenOf(position) + ": the driver answers " + moveToText(answer) + ", which the rules do not allow").c_str());
  }
  return 0;
}
