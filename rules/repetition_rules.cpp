/*
 * Judges a repeated stretch of moves by what each side kept doing in it. JudgeRepetition walks the
 * history backwards, rebuilding the board before each move and giving the mover's tally a check or
 * the pieces chased; JudgeCycle then compares the two results and names the side with the higher
 * one as loser.
 */
#include "rules/repetition_rules.h"

namespace zem::rules {

RepetitionVerdict JudgeCycle(const PersistenceTally& sideToMove, const PersistenceTally& opponent) {
  const Persistence own = sideToMove.Result();
  const Persistence other = opponent.Result();
  if (own == other) return {};
  const Persistence worst = own > other ? own : other;
  return {own > other ? RepetitionLoser::SideToMove : RepetitionLoser::Opponent, worst == Persistence::Check};
}

RepetitionVerdict JudgeRepetition(const Position& position, u32 since) {
  PersistenceTally tallies[2];  // by side
  PlainBoard after = PlainBoardOf(position);
  // Backwards from the last move, taking each move back on the plain board.
  for (u32 i = position.historyCount - 1; i >= since && i > 0; --i) {
    const HistoryEntry& entry = position.history[i];
    const Side mover = pieceSideOf[entry.moved];
    PlainBoard before = after;
    before.cells[std::size_t(BoardIndexOf(fromSquare(entry.move)))] = entry.moved;
    // Nothing is put back on the destination, so the walk relies on moves that captured nothing,
    // as in a cycle back to the same position.
    before.cells[std::size_t(BoardIndexOf(toSquare(entry.move)))] = 0;
    PersistenceTally& tally = tallies[mover];
    if (entry.status == StatusCheck) {
      tally.AddCheck();
    } else if (tally.Open()) {
      tally.AddMove(ChasedPieces(before, after, mover));
      if (!tallies[0].Open() && !tallies[1].Open()) return {};
    }
    after = before;
  }
  const Side toMove = position.side();
  return JudgeCycle(tallies[toMove], tallies[opponentOf(toMove)]);
}

}  // namespace zem::rules
