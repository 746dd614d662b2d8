// The search's lines in the UCI dialect, and the waiting that UCI asks of a ponder or infinite
// search before it may answer.
#include <algorithm>
#include <string>
#include <vector>

#include "search/engine.h"
#include "search/uci_report.h"
#include "support/stopwatch.h"

namespace zem {

namespace {

// Entries sampled for "hashfull".
constexpr u32 HashFullSample = 1000;
// Lines held for the command loop at most; a controller that floods a search loses the rest.
constexpr std::size_t MaxHeldLines = 64;

void WriteLine(Engine& engine, const MxStringW& line) {
  if (engine.channel != nullptr) engine.channel->WriteLine(line);
}

void AppendNumber(MxStringW& line, const char* word, u64 value) {
  line.Append(u' ');
  line.AppendAscii(word);
  line.Append(u' ');
  line.AppendAscii(std::to_string(value).c_str());
}

// "nodes N nps N hashfull H time T".
void AppendSearchFigures(MxStringW& line, Engine& engine) {
  const u64 nodes = SearchedNodes(engine);
  const u64 ms = static_cast<u64>(engine.timer.ElapsedMs());
  AppendNumber(line, "nodes", nodes);
  AppendNumber(line, "nps", ms > 0 ? nodes * 1000 / ms : nodes * 1000);
  AppendNumber(line, "hashfull", static_cast<u64>(HashFullPermille(engine.hashTable)));
  AppendNumber(line, "time", ms);
}

// The second move of the best line when it can be played after the first: what to ponder on.
Move PonderMoveOf(Engine& engine, Move best) {
  if (engine.pvLength[0] < 2 || engine.pvLine[0][0] != best) return NoMove;
  Position& position = engine.position;
  if (!position.makeMove(best)) return NoMove;
  const Move reply = engine.pvLine[0][1];
  const bool playable = position.isValidMove(reply) && position.makeMove(reply);
  if (playable) position.unmakeMove();
  position.unmakeMove();
  return playable ? reply : NoMove;
}

// A search that stopped because the controller said so, not by one of its own limits.
bool StoppedByCommand(const Engine& engine) {
  if (engine.settings.quitRequested) return true;
  if (!engine.stopRequested) return false;
  const CommandCode last = engine.pollCommand.code;
  return last == CommandCode::Stop || last == CommandCode::Quit || last == CommandCode::PonderHit;
}

}  // namespace

UciScore UciScoreOf(i32 score) {
  const i32 size = score < 0 ? -score : score;
  if (size <= MateZone) return {false, CentipawnsOf(score)};
  // Mates count plies to the end; beyond MateValue lie the verdicts of a perpetual check or
  // chase, which end the game just as surely when its offender repeats once more.
  const i32 plies = size < MateValue ? MateValue - size : PerpetualValue - size;
  const i32 moves = score > 0 ? (plies + 1) / 2 : -(plies / 2);
  return {true, moves};
}

void AppendUciScore(MxStringW& line, i32 score) {
  const UciScore uci = UciScoreOf(score);
  line.AppendAscii(uci.mate ? " score mate " : " score cp ");
  line.AppendInt(uci.value);
}

i32 HashFullPermille(const HashTable& table) {
  if (table.entries == nullptr) return 0;
  const u32 sample = std::min<u32>(HashFullSample, table.mask + 1);
  u32 used = 0;
  for (u32 i = 0; i < sample; ++i) used += table.SlotOfThisSearch(i) ? 1 : 0;
  return static_cast<i32>(used * 1000 / sample);
}

void PrintUciRootLine(Engine& engine, i32 depth, i32 multipv, i32 score, i32 alpha, i32 beta,
                      const Move* pv) {
  if (engine.channel == nullptr) return;
  MxStringW line = MxStringW::FromAscii("info depth ");
  line.AppendInt(depth);
  AppendNumber(line, "seldepth", static_cast<u64>(std::max(engine.uci.selDepth, depth)));
  AppendNumber(line, "multipv", static_cast<u64>(multipv));
  AppendUciScore(line, score);
  if (score >= beta) line.AppendAscii(" lowerbound");
  if (score <= alpha) line.AppendAscii(" upperbound");
  AppendSearchFigures(line, engine);
  const UciScore uci = UciScoreOf(score);
  const MxStringW moves = FormatPv(engine, pv, depth, uci.mate);
  if (!moves.IsEmpty()) {
    line.AppendAscii(" pv ");
    line.Append(moves);
  }
  WriteLine(engine, line);
}

void PrintUciInfo(Engine& engine, i32 depth, i32 score, Move move) {
  MxStringW line = MxStringW::FromAscii("info depth ");
  line.AppendInt(depth);
  // A king left en prise is taken at once: a mate in one.
  if (score >= MateZone) {
    line.AppendAscii(" score mate 1");
  } else {
    AppendUciScore(line, score);
  }
  if (move != NoMove) {
    line.AppendAscii(" pv ");
    line.AppendAscii(moveToText(move).c_str());
  }
  WriteLine(engine, line);
}

void AwaitStopIfPondering(Engine& engine) {
  if (engine.channel == nullptr || StoppedByCommand(engine)) return;
  while (engine.uci.infinite || engine.settings.ponder) {
    if (AnswerPolledCommand(engine)) return;
    MxSleep(1);
  }
}

void PrintUciBestMove(Engine& engine, Move move) {
  AwaitStopIfPondering(engine);
  // The last word on a search: its figures as they stand at the end.
  if (SearchedNodes(engine) > 0) {
    MxStringW figures = MxStringW::FromAscii("info");
    AppendSearchFigures(figures, engine);
    WriteLine(engine, figures);
  }
  MxStringW line = MxStringW::FromAscii("bestmove ");
  if (move == NoMove) {
    line.AppendAscii("(none)");
  } else {
    line.AppendAscii(moveToText(move).c_str());
    // The driver names no ponder move; in UCI it is the best line's reply.
    const Move ponder = SearchedNodes(engine) > 0 ? PonderMoveOf(engine, move) : NoMove;
    if (ponder != NoMove) {
      line.AppendAscii(" ponder ");
      line.AppendAscii(moveToText(ponder).c_str());
    }
  }
  WriteLine(engine, line);
}

void PrintBookLine(Engine& engine, const MxStringW& line) {
  if (!engine.uci.active) {
    WriteLine(engine, line);
    return;
  }
  // "info depth 0 score WEIGHT pv MOVE" becomes "info string book move MOVE weight WEIGHT".
  const std::string text = line.ToUtf8();
  const std::size_t scoreAt = text.find(" score ");
  const std::size_t pvAt = text.find(" pv ");
  MxStringW uci = MxStringW::FromAscii("info string book");
  if (scoreAt != std::string::npos && pvAt != std::string::npos && pvAt > scoreAt) {
    uci.AppendAscii((" move " + text.substr(pvAt + 4) + " weight " +
                     text.substr(scoreAt + 7, pvAt - scoreAt - 7))
                        .c_str());
  } else {
    uci.Append(u' ');
    uci.Append(line);
  }
  WriteLine(engine, uci);
}

bool HoldsForLater(Engine& engine, const MxStringW& line) {
  if (!engine.uci.active) return false;
  std::vector<MxStringW>& held = engine.uci.heldLines;
  switch (engine.pollCommand.code) {
    case CommandCode::Stop:
    case CommandCode::Quit:
    case CommandCode::PonderHit:
    // A controller waits for "readyok" before it sends more, so it is answered at once, also
    // when commands are held before it: their answers do not need to come first.
    case CommandCode::IsReady:
      return false;
    default:
      break;
  }
  if (held.size() < MaxHeldLines) held.push_back(line);
  return true;
}

bool UciSkipsBook(const Engine& engine) {
  const UciSearch& uci = engine.uci;
  return uci.active && (uci.multiPv > 1 || !uci.searchMoves.empty() || uci.mateMoves > 0);
}

bool MateLimitReached(const Engine& engine) {
  const UciSearch& uci = engine.uci;
  if (!uci.active || uci.mateMoves <= 0) return false;
  // A real mate only: a repetition verdict is no answer to a mate search.
  if (uci.bestScore <= MateZone || uci.bestScore >= MateValue) return false;
  return UciScoreOf(uci.bestScore).value <= uci.mateMoves;
}

}  // namespace zem
