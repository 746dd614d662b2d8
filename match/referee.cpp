#include "match/referee.h"

#include "board/movegen.h"

namespace zem::match {

namespace {

Outcome LossFor(Side side) { return side == Red ? Outcome::BlackWins : Outcome::RedWins; }

}  // namespace

Referee::Referee() : position(std::make_unique<Position>()) { Reroot(); }

void Referee::Reroot() {
  position->startHistory();
  rootFen = fenOf(*position);
  movesSinceRoot.clear();
}

std::string Referee::Load(std::string_view fen, const std::vector<std::string>& moves) {
  position->loadFen(fen);
  plies = 0;
  pliesSinceCapture = 0;
  Reroot();
  if (position->pieceSquare[kingPiece(Red)] == 0 || position->pieceSquare[kingPiece(Black)] == 0) {
    return "the position lacks a king";
  }
  if (position->isInCheck(opponentOf(position->side()))) return "the side not to move is in check";
  for (const std::string& move : moves) {
    if (!Play(move)) return "illegal move " + move;
  }
  return {};
}

bool Referee::Play(std::string_view moveText) {
  if (moveText.size() != 4) return false;
  const Move move = textToMove(moveText);
  if (move == NoMove || !position->isValidMove(move)) return false;
  // A reroot below keeps the history short, so a full history never refuses a legal move.
  if (!position->makeMove(move)) return false;
  ++plies;
  const bool capture = position->lastEntry().captured != 0;
  pliesSinceCapture = capture ? 0 : pliesSinceCapture + 1;
  movesSinceRoot.emplace_back(moveText);
  // Repetitions never reach back past a capture, so the position after one is a new root. A
  // very long stretch without capture starts a new root too, before the history fills.
  if (capture || position->historyCount >= MaxHistory - 2) Reroot();
  return true;
}

bool Referee::HasLegalMove() const {
  MoveEntry list[MaxMoveEntries];
  int count = generateCaptures(*position, list);
  count += generateQuietMoves(*position, list + count);
  for (int i = 0; i < count; ++i) {
    if (position->makeMove(list[i].move)) {
      position->unmakeMove();
      return true;
    }
  }
  return false;
}

// The offender's moves in the cycle, walked as repetitionStatus walks them: all checks make it
// a perpetual check, else some of them were chases.
std::string Referee::NameRepetitionLoss() const {
  const Position& p = *position;
  int found = 0;
  int offenderMinimum = StatusCheck;
  const bool offenderToMove = p.repetitionStatus(2) == 3;
  for (int i = int(p.historyCount) - 1, distance = 1; i > 0; --i, ++distance) {
    const HistoryEntry& entry = p.history[i];
    const bool byOffender = (distance % 2 == 0) == offenderToMove;
    if (byOffender && entry.status < offenderMinimum) offenderMinimum = entry.status;
    if (distance % 2 == 0 && entry.savedLock[0] == p.lock[0] && entry.savedLock[1] == p.lock[1] && ++found == 2) {
      break;
    }
  }
  return offenderMinimum == StatusCheck ? "perpetual check" : "perpetual chase";
}

Ruling Referee::Judge(const RuleLimits& limits) const {
  const Side mover = position->side();
  if (!HasLegalMove()) return {LossFor(mover), position->inCheck() ? "checkmate" : "stalemate"};
  switch (position->repetitionStatus(2)) {
    case 1:
      return {Outcome::Draw, "repetition"};
    case 3:
      return {LossFor(mover), NameRepetitionLoss()};
    case 5:
      return {LossFor(opponentOf(mover)), NameRepetitionLoss()};
    default:
      break;
  }
  if (limits.movesWithoutCapture > 0 && pliesSinceCapture >= 2 * limits.movesWithoutCapture) {
    return {Outcome::Draw, "no capture in " + std::to_string(limits.movesWithoutCapture) + " moves"};
  }
  if (limits.gameMoves > 0 && plies >= 2 * limits.gameMoves) {
    return {Outcome::Draw, "game length " + std::to_string(limits.gameMoves) + " moves"};
  }
  return {};
}

}  // namespace zem::match
