// The search driver: what one "go" does from the trivial cases through the book probe and the
// iterative deepening to the final answer.
#include <algorithm>
#include <vector>

#include "board/isaac.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/position_text.h"
#include "book/opening_book.h"
#include "eval/evaluate.h"
#include "search/main_search.h"
#include "search/pruning.h"
#include "search/static_score.h"
#include "search/thread_vote.h"
#include "search/time_manager.h"
#include "support/stopwatch.h"

namespace zem {

namespace {

// A root move that takes the king is announced with this score.
constexpr i32 KingCaptureScore = MateZone;
// The iteration score that means the side to move mates at once; nothing can beat it.
constexpr i32 MateInOneScore = BestReachableAt(0);
// A book move is refused when the position it reaches has occurred this often before.
constexpr i32 BookRepetitionLimit = 3;
// The last iteration for a move that is the only one to play, when a clock runs: enough for a
// true score (a mate in a few moves shows), little enough to keep the clock for later moves.
constexpr i32 ForcedMoveDepth = 8;

// The root's stored move (or the opening preset), kept only when it is a move of this position.
Move ProbeRootMove(MainSearch& search) {
  ProbeResult result;
  Position& position = search.thread.position;
  search.shared.hashTable.ProbeHash(position, Infinity, -Infinity, 0, true, result);
  return position.isValidMove(result.move) ? result.move : NoMove;
}

// The book's move, when the book offers one that may be played here: legal, not banned, and
// not leading to a position that has already come up three times.
Move ProbeBookMove(MainSearch& search) {
  Position& position = search.thread.position;
  const BookLookup lookup = lookupBookMoves(position, search.shared.settings.bookPath.ToUtf8());
  if (search.events != nullptr) {
    for (int i = 0; i < lookup.count; ++i) search.events->BookMoveOffered(lookup.moves[i]);
  }
  const Move move = chooseBookMove(lookup, processRandomPair());
  if (move == NoMove || IsBanned(search.shared, move) || !position.isValidMove(move) || !position.makeMove(move)) {
    return NoMove;
  }
  const bool repeated = position.repetitionStatus(BookRepetitionLimit) != 0;
  position.unmakeMove();
  return repeated ? NoMove : move;
}

// The move the driver answers with if the search is stopped before any root move became best:
// the stored move when it survived the root filter, otherwise the first move of the list.
Move FallbackRootMove(const ThreadSearch& thread, Move hashMove) {
  const MovePicker& root = thread.pickers[0];
  for (i32 i = 0; i < root.count; ++i) {
    if (root.list[i].move == hashMove && hashMove != NoMove) return hashMove;
  }
  return root.list[0].move;
}

// Whether the clock says no further iteration fits.
bool ClockSaysStop(MainSearch& search, const IterationTrend& trend) {
  const u64 elapsed = static_cast<u64>(search.shared.timer.ElapsedMs());
  if (!ClockTimeUp(search.shared.limits, elapsed, trend)) return false;
  if (!search.ponder) return true;
  // Pondering goes on; the move is due the moment the opponent's move is confirmed.
  search.stopOnPonderhit = true;
  return false;
}

// A search that stopped because the controller said so, not by one of its own limits.
bool StoppedByController(const MainSearch& search) {
  if (!search.thread.stopRequested) return false;
  const ControllerWord last = search.lastHeard;
  return last == ControllerWord::Stop || last == ControllerWord::Quit || last == ControllerWord::PonderHit;
}

// A search whose answer waits (see SearchLimits) answers once the controller stops it.
void HoldAnswer(MainSearch& search) {
  const SearchLimits& limits = search.shared.limits;
  if (search.events == nullptr || StoppedByController(search)) return;
  while (limits.holdAnswer || (limits.holdAnswerWhilePondering && search.ponder)) {
    if (HeedController(search)) return;
    MxSleep(1);
  }
}

void Answer(MainSearch& search, Move move, bool resign = false) {
  HoldAnswer(search);
  if (search.events != nullptr) search.events->BestMove(search, move, resign);
}

void AnswerNothing(MainSearch& search) {
  HoldAnswer(search);
  if (search.events != nullptr) search.events->NoBestMove(search);
}

void Announce(MainSearch& search, i32 score, Move move) {
  if (search.events != nullptr) search.events->Answered(search, 0, score, move);
}

void Give(Move* out, Move move) {
  if (out != nullptr) *out = move;
}

// An iteration at the root: with an aspiration window around the last score where the level has
// one, widened after each fail until the score lies inside; the full window otherwise (and for
// mate scores, and when the window grows wide).
i32 SearchIteration(MainSearch& search, const RootParams& root, i32 depth, i32 lastScore, i32 randomMargin,
                    i32& count) {
  const bool aspires = root.aspirationDelta != 0 && depth >= root.aspirationMinDepth && OutsideMateZone(lastScore) &&
                       search.shared.settings.multiPv <= 1;
  if (!aspires) return SearchRootLines(search, true, depth, -Infinity, Infinity, randomMargin, count);
  constexpr i32 WideDelta = 400;
  i32 delta = root.aspirationDelta;
  i32 alpha = std::max(lastScore - delta, -Infinity);
  i32 beta = std::min(lastScore + delta, Infinity);
  for (;;) {
    const i32 score = SearchRootLines(search, true, depth, alpha, beta, randomMargin, count);
    if (search.thread.stopRequested) return score;
    if (score > alpha && score < beta) return score;
    delta += delta / 2;
    // A mate found past a bound has no neighbourhood to aspire to.
    if (delta > WideDelta || !OutsideMateZone(score)) {
      alpha = -Infinity;
      beta = Infinity;
    } else if (score <= alpha) {
      beta = (alpha + beta) / 2;
      alpha = std::max(score - delta, -Infinity);
    } else {
      beta = std::min(score + delta, Infinity);
    }
    // A full window has no fail: its score stands.
    if (alpha == -Infinity && beta == Infinity) {
      return SearchRootLines(search, true, depth, alpha, beta, randomMargin, count);
    }
  }
}

}  // namespace

Move ChosenMove(const MainSearch& search) {
  const Move own = search.thread.pvLine[0][0];
  const EngineSettings& settings = search.shared.settings;
  if (own == NoMove || !LevelParamsFor(settings.pruningLevel).threads.vote || search.helpers.HelperCount() == 0 ||
      settings.multiPv > 1) {
    return own;
  }
  std::vector<ThreadResult> results{RootResultOf(search.thread)};
  search.helpers.CollectResults(results);
  const Move voted = VoteBestMove(results);
  return voted != NoMove ? voted : own;
}

void ResetSearchState(MainSearch& search) {
  search.shared.timer.Restart();
  ResetThreadSearch(search.thread, search.shared.limits.pollMask);
  search.stopOnPonderhit = false;
  search.lastHeard = ControllerWord::Nothing;
}

void RunSearch(MainSearch& search, Move* bestMove) {
  ThreadSearch& thread = search.thread;
  Position& position = thread.position;
  Give(bestMove, NoMove);
  ResetSearchState(search);
  const TableParams& tableParams = ActiveLevel(search.shared.settings).table;
  search.shared.hashTable.BeginSearch(tableParams.aging);
  if (tableParams.storedEval) search.shared.hashTable.BeginEvaluation(EvaluationIdentityOf(search.shared, position));

  // No rule ends a game for its length, and a controller cannot go on after "nobestmove" (the
  // UCI2WB adapter would wait until our clock runs out), so a long game is searched like any
  // other. The position command keeps at most MaxGameHistory entries, which leaves the history
  // room for the deepest line; only a record without that room is refused.
  static_assert(MaxGameHistory + MaxSearchPly <= MaxHistory);
  if (position.historyCount + MaxSearchPly > u32{MaxHistory}) {
    AnswerNothing(search);
    return;
  }
  const Side side = position.side();
  if (position.pieceSquare[kingPiece(side)] == 0) {
    Answer(search, NoMove, true);
    return;
  }
  if (position.pieceSquare[kingPiece(opponentOf(side))] == 0) {
    AnswerNothing(search);
    return;
  }
  // The opponent left the king en prise: take it.
  const Move kingCapture = position.findKingCapture(opponentOf(side));
  if (kingCapture != NoMove) {
    Announce(search, KingCaptureScore, kingCapture);
    Answer(search, kingCapture);
    Give(bestMove, kingCapture);
    return;
  }

  const Move hashMove = ProbeRootMove(search);
  const i32 rootCount = RestrictRootMoves(search, BuildRootMoveList(thread, hashMove));
  // The first search after a new game keeps a randomly seeded opening move unless another move
  // is clearly better.
  i32 randomMargin = 0;
  HashTable& table = search.shared.hashTable;
  if (hashMove != NoMove && table.seeded) {
    randomMargin = static_cast<i32>(processRandomPair().next32() & 7) + 10;
    table.seeded = false;
  }
  if (rootCount == 0) {
    Answer(search, NoMove, true);
    return;
  }
  thread.pvLine[0][0] = FallbackRootMove(thread, hashMove);
  thread.pvLine[0][1] = NoMove;
  thread.pvLength[0] = 1;

  // One move to play (the only legal one, or the one move the root is restricted to) is still
  // searched, for its score: briefly when a clock runs, in full in analysis.
  const SearchLimits& limits = search.shared.limits;
  const bool forced = rootCount == 1;
  const bool onClock = (limits.mode & ModeClock) != 0;
  const bool fullWidth = search.shared.settings.pruningLevel == PruningNone;
  // A strength level below full stops at its depth, and on a clock sooner when time is short.
  const i32 levelDepth = StrengthLevelOf(search.shared.settings.strengthLevel).depth;
  const i32 askedDepth = levelDepth > 0 ? std::min(limits.depthLimit, levelDepth) : limits.depthLimit;
  const i32 depthLimit = forced && onClock ? std::min(askedDepth, ForcedMoveDepth) : askedDepth;

  if (!forced && search.shared.settings.useBook && !SkipsBook(search)) {
    const Move bookMove = ProbeBookMove(search);
    if (bookMove != NoMove) {
      Answer(search, bookMove);
      Give(bestMove, bookMove);
      return;
    }
  }

  search.helpers.StartSearch(search, randomMargin);
  IterationTrend trend;
  const RootParams& root = LevelParamsFor(search.shared.settings.pruningLevel).root;
  i32 lastScore = -Infinity;
  for (i32 depth = 1; depth <= depthLimit; ++depth) {
    thread.iterationDepth = depth;
    thread.plyLimit = PlyLimitFor(depth);
    i32 count = 0;
    const i32 score = SearchIteration(search, root, depth, lastScore, randomMargin, count);
    lastScore = score;
    // Stopped, or mate at once: nothing to refine.
    if (thread.stopRequested || score >= MateInOneScore) break;
    // The only move that does not lose at once is as good as forced. The full-width search takes
    // its score as it stands; a selective one searches on, as for a forced move, since its score
    // may come from a shallow pruned tree that a deeper one corrects.
    if (count == 1 && (fullWidth ? !forced : onClock && depth >= ForcedMoveDepth)) break;
    if (MateLimitReached(search)) break;
    trend = NextTrend(trend, thread.pvLine[0][0], score);
    if (onClock && ClockSaysStop(search, trend)) break;
  }
  // The answer does not wait for the helpers; the next command does.
  search.helpers.RequestStop();

  const Move best = ChosenMove(search);
  if (best != NoMove) {
    Answer(search, best);
  } else {
    AnswerNothing(search);
  }
  search.helpers.WaitUntilStopped();
  Give(bestMove, best);
}

}  // namespace zem
