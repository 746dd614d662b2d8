// The search driver: what one "go" does from the trivial cases through the book probe and the
// iterative deepening to the final "bestmove" or "nobestmove" line.
#include <algorithm>
#include <string>
#include <string_view>

#include "board/isaac.h"
#include "board/movegen.h"
#include "board/position.h"
#include "book/opening_book.h"
#include "eval/evaluate.h"
#include "search/engine.h"
#include "search/position_commands.h"
#include "search/pruning.h"
#include "search/uci_report.h"

namespace zem {

namespace {

constexpr i32 BestMoveResign = 2;
// A root move that takes the king is announced with this score.
constexpr i32 KingCaptureScore = MateZone;
// The iteration score that means the side to move mates at once; nothing can beat it.
constexpr i32 MateInOneScore = BestReachableAt(0);
// How far an iteration's score may fall below the previous one and still count as steady.
constexpr i32 SteadyScoreSlack = 16;
// Iterations with an unchanged first root move after which the time target halves once more.
constexpr i32 StableIterationsForHalving = 3;
// A book move is refused when the position it reaches has occurred this often before.
constexpr i32 BookRepetitionLimit = 3;

void WriteLine(Engine& engine, const MxStringW& line) {
  if (engine.channel != nullptr) engine.channel->WriteLine(line);
}

void AppendMove(MxStringW& line, Move move) { line.AppendAscii(moveToText(move).c_str()); }

// The root's stored move (or the opening preset), kept only when it is a move of this position.
Move ProbeRootMove(Engine& engine) {
  ProbeResult result;
  engine.hashTable.ProbeHash(engine.position, Infinity, -Infinity, 0, true, result);
  return engine.position.isValidMove(result.move) ? result.move : NoMove;
}

// The book's move, when the book offers one that may be played here: legal, not banned, and
// not leading to a position that has already come up three times.
Move ProbeBookMove(Engine& engine) {
  Position& position = engine.position;
  const Move move = probeBook(position, engine.settings.bookPath.ToUtf8(), processRandomPair(),
                              [&engine](std::string_view line) {
                                PrintBookLine(engine, MxStringW::FromAscii(std::string(line).c_str()));
                              });
  if (move == NoMove || IsBanned(engine, move) || !position.isValidMove(move) ||
      !position.makeMove(move)) {
    return NoMove;
  }
  const bool repeated = position.repetitionStatus(BookRepetitionLimit) != 0;
  position.unmakeMove();
  return repeated ? NoMove : move;
}

// The move the driver answers with if the search is stopped before any root move became best:
// the stored move when it survived the root filter, otherwise the first move of the list.
Move FallbackRootMove(const Engine& engine, Move hashMove) {
  const MovePicker& root = engine.pickers[0];
  for (i32 i = 0; i < root.count; ++i) {
    if (root.list[i].move == hashMove && hashMove != NoMove) return hashMove;
  }
  return root.list[0].move;
}

// Whether the clock says no further iteration fits.
bool ClockSaysStop(Engine& engine, i32 score, i32 previousScore) {
  const SearchLimits& limits = engine.limits;
  const u64 elapsed = static_cast<u64>(engine.timer.ElapsedMs());
  if (elapsed <= limits.timeCheckAfter) return false;
  u64 target = limits.timeTarget;
  // A steady score and a steady best move need less confirmation.
  if (score + SteadyScoreSlack >= previousScore) target /= 2;
  if (engine.stableIterations >= StableIterationsForHalving) target /= 2;
  if (elapsed <= target) return false;
  if (!engine.settings.ponder) return true;
  // Pondering goes on; the move is due the moment the opponent's move is confirmed.
  engine.stopOnPonderhit = 1;
  return false;
}

void Answer(Move* out, Move move) {
  if (out != nullptr) *out = move;
}

}  // namespace

void ResetSearchState(Engine& engine) {
  engine.position.searchPly = 0;
  engine.timer.Restart();
  std::fill(std::begin(engine.historyTable), std::end(engine.historyTable), 0);
  for (auto& pair : engine.killers) pair[0] = pair[1] = NoMove;
  std::fill(std::begin(engine.counterMoves), std::end(engine.counterMoves), NoMove);
  PrepareEvaluation(engine.position);
  engine.mainNodes = 0;
  engine.quiescenceNodes = 0;
  engine.nextPollAt = u64{engine.limits.pollMask} + 1;
  engine.stopRequested = 0;
  engine.stopOnPonderhit = 0;
  engine.stableIterations = 0;
  engine.plyLimit = 0;
  engine.iterationDepth = 0;
  engine.uci.selDepth = 0;
}

// Without a channel no line is even built: engines searching side by side in one process (self-
// play) would otherwise share the text pools, which are not made for threads.
void PrintInfo(Engine& engine, i32 depth, i32 score, Move move) {
  if (engine.channel == nullptr) return;
  if (engine.uci.active) return PrintUciInfo(engine, depth, score, move);
  MxStringW line = MxStringW::FromAscii("info depth ");
  line.AppendInt(depth);
  line.AppendAscii(" score ");
  line.AppendInt(score);
  if (move != NoMove) {
    line.AppendAscii(" pv ");
    AppendMove(line, move);
  }
  WriteLine(engine, line);
}

void PrintBestMove(Engine& engine, Move move, Move ponderMove, i32 flag) {
  if (engine.channel == nullptr) return;
  if (engine.uci.active) return PrintUciBestMove(engine, move);
  MxStringW line = MxStringW::FromAscii("bestmove ");
  AppendMove(line, move);
  if (ponderMove != NoMove) {
    line.AppendAscii(" ponder ");
    AppendMove(line, ponderMove);
  }
  if (flag == 1) line.AppendAscii(" draw");
  if (flag == BestMoveResign) line.AppendAscii(" resign");
  WriteLine(engine, line);
}

void PrintNoBestMove(Engine& engine) {
  if (engine.channel == nullptr) return;
  if (engine.uci.active) return PrintUciBestMove(engine, NoMove);
  WriteLine(engine, MxStringW::FromAscii("nobestmove"));
}

void RunSearch(Engine& engine, Move* bestMove) {
  Position& position = engine.position;
  Answer(bestMove, NoMove);
  ResetSearchState(engine);
  engine.hashTable.BeginSearch(PruningFor(engine.settings.pruningLevel).tableAging);

  // No rule ends a game for its length, and a controller cannot go on after "nobestmove" (the
  // UCI2WB adapter would wait until our clock runs out), so a long game is searched like any
  // other. The position command keeps at most MaxGameHistory entries, which leaves the history
  // room for the deepest line; only a record without that room is refused.
  static_assert(MaxGameHistory + MaxSearchPly <= MaxHistory);
  if (position.historyCount + MaxSearchPly > u32{MaxHistory}) {
    PrintNoBestMove(engine);
    return;
  }
  const Side side = position.side();
  if (position.pieceSquare[kingPiece(side)] == 0) {
    PrintBestMove(engine, NoMove, NoMove, BestMoveResign);
    return;
  }
  if (position.pieceSquare[kingPiece(opponentOf(side))] == 0) {
    PrintNoBestMove(engine);
    return;
  }
  // The opponent left the king en prise: take it.
  const Move kingCapture = position.findKingCapture(opponentOf(side));
  if (kingCapture != NoMove) {
    PrintInfo(engine, 0, KingCaptureScore, kingCapture);
    PrintBestMove(engine, kingCapture, NoMove, 0);
    Answer(bestMove, kingCapture);
    return;
  }

  const Move hashMove = ProbeRootMove(engine);
  const i32 rootCount = BuildRootMoveList(engine, hashMove);
  // The first search after a new game keeps a randomly seeded opening move unless another move
  // is clearly better.
  i32 randomMargin = 0;
  if (hashMove != NoMove && engine.hashTable.seeded) {
    randomMargin = static_cast<i32>(processRandomPair().next32() & 7) + 10;
    engine.hashTable.seeded = 0;
  }
  if (rootCount == 0) {
    PrintBestMove(engine, NoMove, NoMove, BestMoveResign);
    return;
  }
  if (rootCount == 1) {
    const Move only = engine.pickers[0].list[0].move;
    PrintInfo(engine, 0, 0, only);
    PrintBestMove(engine, only, NoMove, 0);
    Answer(bestMove, only);
    return;
  }
  engine.pvLine[0][0] = FallbackRootMove(engine, hashMove);
  engine.pvLine[0][1] = NoMove;
  engine.pvLength[0] = 1;

  if (engine.settings.useBook && !UciSkipsBook(engine)) {
    const Move bookMove = ProbeBookMove(engine);
    if (bookMove != NoMove) {
      PrintBestMove(engine, bookMove, NoMove, 0);
      Answer(bestMove, bookMove);
      return;
    }
  }

  engine.helpers.StartSearch(engine, randomMargin);
  i32 previousScore = -Infinity;
  for (i32 depth = 1; depth <= engine.limits.depthLimit; ++depth) {
    engine.iterationDepth = depth;
    engine.plyLimit = PlyLimitFor(depth);
    i32 count = 0;
    const i32 score = SearchRootLines(engine, true, depth, -Infinity, Infinity, randomMargin, count);
    // Stopped, mate at once, or only one move that does not lose at once: nothing to refine.
    if (engine.stopRequested || score >= MateInOneScore || count == 1) break;
    if (MateLimitReached(engine)) break;
    if ((engine.limits.mode & ModeClock) != 0 && ClockSaysStop(engine, score, previousScore)) break;
    previousScore = score;
  }
  // The answer does not wait for the helpers; the next command does.
  engine.helpers.RequestStop();

  const Move best = engine.pvLine[0][0];
  if (best != NoMove) {
    PrintBestMove(engine, best, NoMove, 0);
  } else {
    PrintNoBestMove(engine);
  }
  engine.helpers.WaitUntilStopped();
  Answer(bestMove, best);
}

}  // namespace zem
