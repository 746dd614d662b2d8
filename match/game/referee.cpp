#include "match/game/referee.h"

#include <algorithm>
#include <iterator>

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
  board = PlainBoardOf(*position);
  line.assign(1, LinePosition{{position->lock[0], position->lock[1]}, false, {}});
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
  const Side mover = position->side();
  // A reroot below keeps the history short, so a full history never refuses a legal move.
  if (!position->makeMove(move)) return false;
  ++plies;
  const bool capture = position->lastEntry().captured != 0;
  pliesSinceCapture = capture ? 0 : pliesSinceCapture + 1;
  movesSinceRoot.emplace_back(moveText);
  const PlainBoard before = board;
  board = PlainBoardOf(*position);
  LinePosition reached{{position->lock[0], position->lock[1]}, position->inCheck(), {}};
  // Repetitions never reach back past a capture.
  if (capture) line.clear();
  if (!capture && !reached.check) reached.chased = ChasedPieces(before, board, mover);
  line.push_back(std::move(reached));
  // The position after a capture is a new root. A very long stretch without capture starts a
  // new root too, before the history fills.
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

namespace {

// How a side played in a repetition cycle: 2 it gave check with every move, 1 every move gave
// check or chased, and the chases all threatened one same piece; 0 otherwise.
template <typename Moves>
int Persistence(const Moves& moves) {
  bool allChecks = true;
  bool chasing = false;
  std::vector<u8> common;
  for (const auto* move : moves) {
    if (move->check) continue;
    allChecks = false;
    if (move->chased.empty()) return 0;
    if (!chasing) {
      common = move->chased;
      chasing = true;
    } else {
      std::vector<u8> both;
      std::set_intersection(common.begin(), common.end(), move->chased.begin(), move->chased.end(),
                            std::back_inserter(both));
      common = std::move(both);
    }
    if (common.empty()) return 0;
  }
  return allChecks ? 2 : 1;
}

}  // namespace

// The third occurrence of a position, with the same side to move, since the last capture: the
// side that kept checking or chasing through both cycles loses, the one that checked ahead of
// the one that chased; otherwise the game is drawn.
Ruling Referee::JudgeRepetition() const {
  const std::size_t last = line.size() - 1;
  const LinePosition& now = line[last];
  int found = 0;
  std::size_t first = last;
  for (std::size_t i = last; i >= 2 && found < 2;) {
    i -= 2;
    if (line[i].lock[0] == now.lock[0] && line[i].lock[1] == now.lock[1]) {
      ++found;
      first = i;
    }
  }
  if (found < 2) return {};
  // Moves first+1 .. last; the last one was made by the side not to move.
  std::vector<const LinePosition*> byMover, byOther;
  for (std::size_t i = last; i > first; --i) ((last - i) % 2 == 0 ? byMover : byOther).push_back(&line[i]);
  const int lastMover = Persistence(byMover);
  const int toMove = Persistence(byOther);
  if (lastMover == toMove) return RulingOf(Outcome::Draw, Ending::Repetition);
  const Side sideToMove = position->side();
  const Side offender = lastMover > toMove ? opponentOf(sideToMove) : sideToMove;
  return RulingOf(LossFor(offender), std::max(lastMover, toMove) == 2 ? Ending::PerpetualCheck : Ending::PerpetualChase);
}

Ruling Referee::Judge(const RuleLimits& limits) const {
  const Side mover = position->side();
  if (!HasLegalMove()) return RulingOf(LossFor(mover), position->inCheck() ? Ending::Checkmate : Ending::Stalemate);
  if (Ruling repetition = JudgeRepetition(); repetition.outcome != Outcome::None) return repetition;
  if (limits.movesWithoutCapture > 0 && pliesSinceCapture >= 2 * limits.movesWithoutCapture) {
    return {Outcome::Draw, Ending::NoCapture, "no capture in " + std::to_string(limits.movesWithoutCapture) + " moves"};
  }
  if (limits.gameMoves > 0 && plies >= 2 * limits.gameMoves) {
    return {Outcome::Draw, Ending::GameLength, "game length " + std::to_string(limits.gameMoves) + " moves"};
  }
  return {};
}

}  // namespace zem::match
