#include "match/game/referee.h"

#include "board/movegen.h"
#include "rules/repetition_rules.h"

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
  board = rules::PlainBoardOf(*position);
  line.assign(1, LinePosition{{position->lock[0], position->lock[1]}, false, 0});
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
  const rules::PlainBoard before = board;
  board = rules::PlainBoardOf(*position);
  LinePosition reached{{position->lock[0], position->lock[1]}, position->inCheck(), 0};
  // Repetitions never reach back past a capture.
  if (capture) line.clear();
  if (!capture && !reached.check) reached.chased = rules::ChasedPieces(before, board, mover);
  line.push_back(reached);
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
  rules::PersistenceTally byMover, byOther;
  for (std::size_t i = last; i > first; --i) {
    rules::PersistenceTally& tally = (last - i) % 2 == 0 ? byMover : byOther;
    if (line[i].check) {
      tally.AddCheck();
    } else {
      tally.AddMove(line[i].chased);
    }
  }
  const rules::RepetitionVerdict verdict = rules::JudgeCycle(byOther, byMover);
  if (verdict.loser == rules::RepetitionLoser::Nobody) return RulingOf(Outcome::Draw, Ending::Repetition);
  const Side sideToMove = position->side();
  const Side offender = verdict.loser == rules::RepetitionLoser::SideToMove ? sideToMove : opponentOf(sideToMove);
  return RulingOf(LossFor(offender), verdict.perpetualCheck ? Ending::PerpetualCheck : Ending::PerpetualChase);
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
