// UCI mode's command loop: the handshake, then each command in UCI's words over the same engine
// as UCCI. Refused commands are answered with "info string" and the reason, as UCI GUIs show
// them in their engine logs.
#include "board/position_text.h"
#include "protocol/input_notes.h"
#include "protocol/uci_session.h"
#include "search/engine_options.h"
#include "search/pruning.h"
#include "support/stopwatch.h"

namespace zem {

namespace {

// perft beyond this would keep the engine deaf for hours.
constexpr i64 MaxPerftDepth = 12;

void InfoString(UciSession& session, const MxStringW& text) {
  MxStringW line = MxStringW::FromAscii("info string ");
  line.Append(text);
  session.channel.WriteLine(line);
}

void Identify(UciSession& session) {
  MxStringW name = MxStringW::FromAscii("id name ");
  name.Append(session.identity.name);
  name.Append(u' ');
  name.Append(session.identity.version);
  session.channel.WriteLine(name);
  MxStringW author = MxStringW::FromAscii("id author ");
  author.Append(session.identity.author);
  session.channel.WriteLine(author);
  AnnounceUciOptions(session);
  session.channel.WriteLine(MxStringW::FromAscii("uciok"));
}

void Go(UciSession& session, const UciCommand& command) {
  MainSearch& search = session.engine.search;
  const UciGoArgs& go = command.go;
  if (go.Given(go.perft)) {
    if (go.perft > MaxPerftDepth) {
      InfoString(session, MxStringW::FromAscii("go perft: the depth must be 12 or less"));
      return;
    }
    PrintPerft(session.channel, search.thread.position, static_cast<i32>(go.perft));
    return;
  }
  const UciGoPlan plan =
      PlanUciGo(go, search.thread.position.side(), session.moveOverheadMs, session.engine.ponderTimeBonus,
                LevelParamsFor(search.shared.settings.pruningLevel).clock.adaptive, SearchLimits{}.pollMask);
  if (plan.ownClockMissing) {
    InfoString(session, MxStringW::FromAscii(search.thread.position.side() == Red
                                                 ? "go: no wtime for red to move: its clock counts as 0"
                                                 : "go: no btime for black to move: its clock counts as 0"));
  }
  SearchLimits& limits = search.shared.limits;
  limits = plan.limits;
  limits.mateMoves = plan.mateMoves;
  SetBannedMoves(limits.searchMoves, go.searchMoves);
  // "bestmove" waits while a ponder or infinite search has not been told "stop" or "ponderhit".
  limits.holdAnswer = plan.infinite;
  limits.holdAnswerWhilePondering = true;
  search.ponder = plan.ponder;
  RunSearch(search);
}

void Serve(UciSession& session, const UciCommand& command) {
  MainSearch& search = session.engine.search;
  switch (command.code) {
    case UciCode::Uci:
      Identify(session);
      break;
    case UciCode::IsReady:
      session.channel.WriteLine(MxStringW::FromAscii("readyok"));
      break;
    case UciCode::SetOption: {
      if (const std::optional<MxStringW> note = ApplyUciOption(session, command)) InfoString(session, *note);
      break;
    }
    case UciCode::UciNewGame:
      StartNewGame(search);
      break;
    case UciCode::Position: {
      if (command.positionText.IsEmpty()) break;
      std::vector<MxStringW> skipped;
      const std::string fault = SetPosition(search.thread.position, command.positionText, command.moveTexts, &skipped);
      if (!fault.empty()) {
        InfoString(session, RefusedPositionNote(fault));
        break;
      }
      for (const MxStringW& move : skipped) {
        MxStringW refusal = MxStringW::FromAscii("position: a move that cannot be played here is skipped: ");
        refusal.Append(move);
        InfoString(session, refusal);
      }
      break;
    }
    case UciCode::Go:
      Go(session, command);
      break;
    case UciCode::Quit:
      session.engine.quitRequested = true;
      break;
    case UciCode::Display:
      PrintBoard(session.channel, search.thread.position);
      break;
    case UciCode::Evaluate:
      PrintEvaluation(session.channel, search.thread.position);
      break;
    case UciCode::None:  // refused by the parser, which gave the reason
    case UciCode::Debug:
    case UciCode::Register:
    case UciCode::Stop:  // no search runs while the loop reads
    case UciCode::PonderHit:
      break;
  }
}

}  // namespace

void RunUciSession(UciSession& session) {
  session.engine.search.events = &session.reporter;
  Identify(session);
  UciCommand command;
  MxStringW line;
  while (!session.engine.quitRequested) {
    // The lines a search held back come first, in their order.
    if (!session.reporter.TakeHeldLine(line) && !session.channel.ReadLine(line)) {
      if (session.channel.AtEnd()) break;
      MxSleep(1);
      continue;
    }
    ParseUciCommandLine(line, command);
    for (const MxStringW& refusal : command.refusals) InfoString(session, refusal);
    Serve(session, command);
  }
}

}  // namespace zem
