#include "protocol/ucci_reporter.h"

#include <string>

#include "board/position.h"

namespace zem {

namespace {

void AppendMove(MxStringW& line, Move move) { line.AppendAscii(moveToText(move).c_str()); }

bool IsMateScore(i32 score) {
  return (score > MateZone && score < MateValue) || (score < -MateZone && score > -MateValue);
}

// A search that nothing but the controller ends: "go infinite", or one that ponders on a move
// the opponent can no longer play.
bool WaitsForTheController(const MainSearch& search) {
  const SearchLimits& limits = search.shared.limits;
  return search.ponder || (limits.mode == ModeDepth && limits.depthLimit >= MaxDepth);
}

bool IsOption(CommandCode code) {
  return (code >= CommandCode::SetUseMillisec && code <= CommandCode::SetNewGame) || code == CommandCode::SetEvalFile;
}

// The commands that change the engine's state or start a search when it is idle: options,
// position, banmoves and go.
bool ChangesTheEngine(CommandCode code) {
  return IsOption(code) || code == CommandCode::Position || code == CommandCode::BanMoves ||
         (code >= CommandCode::GoInfinite && code <= CommandCode::GoIncrement);
}

// The words that name the command: "setoption" with the option's name, otherwise the first.
MxStringW CommandName(const MxStringW& line, bool option) {
  MxStringW name;
  i32 words = 0;
  for (i32 i = 0; i < line.Length() && words < (option ? 2 : 1);) {
    while (i < line.Length() && (line[i] == u' ' || line[i] == u'\t')) ++i;
    const i32 start = i;
    while (i < line.Length() && line[i] != u' ' && line[i] != u'\t') ++i;
    if (i == start) break;
    if (words++ > 0) name.Append(u' ');
    name.Append(line.Mid(start, i - start));
  }
  return name;
}

// A search reads only isready, stop, quit and ponderhit; a command that would change the engine
// is not applied then, and says so rather than vanish.
MxStringW IgnoredDuringSearchNote(const MxStringW& line, bool option) {
  MxStringW note = MxStringW::FromAscii("info string ");
  note.Append(CommandName(line, option));
  note.AppendAscii(": ignored, a search is running; send it again after bestmove");
  return note;
}

}  // namespace

void UcciReporter::Answered(MainSearch&, i32 depth, i32 score, Move move) {
  MxStringW line = MxStringW::FromAscii("info depth ");
  line.AppendInt(depth);
  line.AppendAscii(" score ");
  line.AppendInt(score);
  if (move != NoMove) {
    line.AppendAscii(" pv ");
    AppendMove(line, move);
  }
  channel.WriteLine(line);
}

// UCCI has no word for a bound: a line that failed its aspiration window is not shown, since its
// score would read as the move's worth.
void UcciReporter::RootLineImproved(MainSearch& search, const RootLineReport& report) {
  if (report.score <= report.alpha || report.score >= report.beta) return;
  MxStringW line = MxStringW::FromAscii("info depth ");
  line.AppendInt(report.depth);
  line.AppendAscii(" score ");
  line.AppendInt(report.score);
  line.AppendAscii(" pv ");
  line.Append(FormatPv(search.thread.position, report.moves, report.depth, IsMateScore(report.score)));
  channel.WriteLine(line);
}

void UcciReporter::BookMoveOffered(const BookMove& move) {
  channel.WriteLine(MxStringW::FromAscii(bookInfoLine(move).c_str()));
}

MxStringW UcciBestMoveLine(Move move, Move ponder, AnswerFlag flag) {
  MxStringW line = MxStringW::FromAscii("bestmove ");
  AppendMove(line, move);
  if (ponder != NoMove) {
    line.AppendAscii(" ponder ");
    AppendMove(line, ponder);
  }
  if (flag == AnswerFlag::Draw) line.AppendAscii(" draw");
  if (flag == AnswerFlag::Resign) line.AppendAscii(" resign");
  return line;
}

// The search names no move to ponder on and never offers a draw.
void UcciReporter::BestMove(MainSearch&, Move move, bool resign) {
  channel.WriteLine(UcciBestMoveLine(move, NoMove, resign ? AnswerFlag::Resign : AnswerFlag::None));
}

void UcciReporter::NoBestMove(MainSearch&) { channel.WriteLine(MxStringW::FromAscii("nobestmove")); }

ControllerWord UcciReporter::Listen() {
  // Batch mode reads no command during a search, and a search with limits of its own ends by
  // them, so that a command file's "go" is searched in full before its end of input counts. Yet
  // with the controller gone nothing could ever end an infinite or pondering search, so that
  // alone stops it; and with the output lost no answer would be read.
  if (session.batch) {
    const bool stop = channel.OutputLost() || (channel.ControllerGone() && WaitsForTheController(session.search));
    return stop ? ControllerWord::Stop : ControllerWord::Nothing;
  }
  // The controller has gone: nothing will ever stop this search otherwise.
  if (channel.AtEnd()) {
    session.quitRequested = true;
    return ControllerWord::Quit;
  }
  MxStringW line;
  if (!channel.ReadLine(line)) return ControllerWord::Nothing;
  ParseCommandLine(line, command);
  switch (command.code) {
    case CommandCode::IsReady:
      channel.WriteLine(MxStringW(u"readyok"));
      return ControllerWord::Other;
    case CommandCode::Stop:
      return ControllerWord::Stop;
    case CommandCode::Quit:
      session.quitRequested = true;
      return ControllerWord::Quit;
    case CommandCode::PonderHit:
      // "ponderhit draw" is a ponderhit: a draw offer changes nothing here.
      return ControllerWord::PonderHit;
    default:
      if (ChangesTheEngine(command.code)) channel.WriteLine(IgnoredDuringSearchNote(line, IsOption(command.code)));
      return ControllerWord::Other;
  }
}

}  // namespace zem
