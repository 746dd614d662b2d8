#include "protocol/uci_reporter.h"

#include <algorithm>
#include <string>

#include "board/position.h"
#include "protocol/uci_command.h"
#include "search/main_search.h"

namespace zem {

namespace {

// Lines held for the command loop at most; a controller that floods a search loses the rest.
constexpr std::size_t MaxHeldLines = 64;

void AppendNumber(MxStringW& line, const char* word, u64 value) {
  line.Append(u' ');
  line.AppendAscii(word);
  line.Append(u' ');
  line.AppendAscii(std::to_string(value).c_str());
}

// "nodes N nps N hashfull H time T".
void AppendSearchFigures(MxStringW& line, const MainSearch& search) {
  const u64 nodes = SearchedNodes(search);
  const u64 ms = static_cast<u64>(search.shared.timer.ElapsedMs());
  AppendNumber(line, "nodes", nodes);
  AppendNumber(line, "nps", ms > 0 ? nodes * 1000 / ms : nodes * 1000);
  AppendNumber(line, "hashfull", static_cast<u64>(search.shared.hashTable.FullPermille()));
  AppendNumber(line, "time", ms);
}

}  // namespace

UciScore UciScoreOf(i32 score) {
  const i32 size = score < 0 ? -score : score;
  if (size <= MateZone) return {false, CentipawnsOf(score)};
  return {true, MateMovesOf(score)};
}

void AppendUciScore(MxStringW& line, i32 score) {
  const UciScore uci = UciScoreOf(score);
  line.AppendAscii(uci.mate ? " score mate " : " score cp ");
  line.AppendInt(uci.value);
}

// The score, and a bound word when it fell outside the line's window.
void AppendScoreWords(MxStringW& line, const RootLineReport& report) {
  AppendUciScore(line, report.score);
  if (report.score >= report.beta) line.AppendAscii(" lowerbound");
  if (report.score <= report.alpha) line.AppendAscii(" upperbound");
}

void UciReporter::WriteRootLine(MainSearch& search, const RootLineReport& report, bool onlyIfNew) {
  // What the line says apart from its figures, which change with every line.
  MxStringW content = MxStringW::FromAscii("depth ");
  content.AppendInt(report.depth);
  AppendNumber(content, "multipv", static_cast<u64>(report.multipv));
  AppendScoreWords(content, report);
  const UciScore uci = UciScoreOf(report.score);
  const MxStringW moves = FormatPv(search.thread.position, report.moves, report.depth, uci.mate);
  if (onlyIfNew && content == lastRootLine && moves == lastRootMoves) return;

  MxStringW line = MxStringW::FromAscii("info depth ");
  line.AppendInt(report.depth);
  AppendNumber(line, "seldepth", static_cast<u64>(std::max(search.thread.selDepth, report.depth)));
  AppendNumber(line, "multipv", static_cast<u64>(report.multipv));
  AppendScoreWords(line, report);
  AppendSearchFigures(line, search);
  if (!moves.IsEmpty()) {
    line.AppendAscii(" pv ");
    line.Append(moves);
  }
  channel.WriteLine(line);
  lastRootLine = content;
  lastRootMoves = moves;
}

void UciReporter::RootLineImproved(MainSearch& search, const RootLineReport& line) {
  WriteRootLine(search, line, false);
}

// An iteration's line that its last new best line already gave is not written again: a
// controller would show the same line twice.
void UciReporter::RootLineFinished(MainSearch& search, const RootLineReport& line) {
  WriteRootLine(search, line, true);
}

void UciReporter::Answered(MainSearch&, i32 depth, i32 score, Move move) {
  ForgetRootLine();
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
  channel.WriteLine(line);
}

void UciReporter::BestMove(MainSearch& search, Move move, bool) {
  ForgetRootLine();
  const bool searched = SearchedNodes(search) > 0;
  // The last word on a search: its figures as they stand at the end.
  if (searched) {
    MxStringW figures = MxStringW::FromAscii("info");
    AppendSearchFigures(figures, search);
    channel.WriteLine(figures);
  }
  MxStringW line = MxStringW::FromAscii("bestmove ");
  if (move == NoMove) {
    line.AppendAscii("(none)");
  } else {
    line.AppendAscii(moveToText(move).c_str());
    // In UCI the move to ponder on is the best line's reply.
    const Move ponder = searched ? PlayableReply(search.thread, move) : NoMove;
    if (ponder != NoMove) {
      line.AppendAscii(" ponder ");
      line.AppendAscii(moveToText(ponder).c_str());
    }
  }
  channel.WriteLine(line);
}

void UciReporter::ForgetRootLine() {
  lastRootLine = MxStringW();
  lastRootMoves = MxStringW();
}

void UciReporter::NoBestMove(MainSearch& search) { BestMove(search, NoMove, false); }

void UciReporter::BookMoveOffered(const BookMove& move) {
  channel.WriteLine(MxStringW::FromAscii(
      ("info string book move " + moveToText(move.move) + " weight " + std::to_string(move.weight)).c_str()));
}

void UciReporter::SearchMovesIgnored() {
  channel.WriteLine(MxStringW(u"info string searchmoves: no legal move named, every move is searched"));
}

ControllerWord UciReporter::Listen() {
  // The controller has gone: nothing will ever stop this search otherwise.
  if (channel.AtEnd()) {
    session.quitRequested = true;
    return ControllerWord::Quit;
  }
  MxStringW line;
  if (!channel.ReadLine(line)) return ControllerWord::Nothing;
  UciCommand command;
  ParseUciCommandLine(line, command);
  switch (command.code) {
    case UciCode::Stop:
      return ControllerWord::Stop;
    case UciCode::Quit:
      session.quitRequested = true;
      return ControllerWord::Quit;
    case UciCode::PonderHit:
      return ControllerWord::PonderHit;
    case UciCode::IsReady:
      // A controller waits for "readyok" before it sends more, so it is answered at once, also
      // when commands are held before it: their answers do not need to come first.
      channel.WriteLine(MxStringW(u"readyok"));
      return ControllerWord::Other;
    default:
      break;
  }
  if (heldLines.size() < MaxHeldLines) heldLines.push_back(line);
  return ControllerWord::Other;
}

bool UciReporter::TakeHeldLine(MxStringW& line) {
  if (heldLines.empty()) return false;
  line = heldLines.front();
  heldLines.erase(heldLines.begin());
  return true;
}

}  // namespace zem
