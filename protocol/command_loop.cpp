#include "protocol/command_loop.h"

#include <csignal>
#include <memory>

#include "protocol/engine_commands.h"
#include "protocol/settings.h"
#include "protocol/text_channel.h"
#include "protocol/ucci_command.h"
#include "protocol/uci_command.h"
#include "protocol/uci_session.h"
#include "support/console.h"
#include "support/stopwatch.h"

namespace zem {

namespace {

// The identification texts of the "ucci" reply.
constexpr const char16_t* EngineName = u"ZEM";
constexpr const char16_t* EngineVersion = u"0.0.3";
constexpr const char16_t* EngineCopyright = u"ZEM copyright";
constexpr const char16_t* EngineAuthor = u"ZEM developers (zem)";
constexpr const char16_t* EngineUser = u"ZEM Test User";

// Everything the loop keeps for the run.
struct Session {
  TextChannel channel;
  UcciCommand command;
  bool ucciStarted = false;
  // The engine with its settings (quitRequested among them, which a search's input poll sets
  // too) and the loop's ponder time bonus.
  std::unique_ptr<EngineSession> engine;

  bool QuitRequested() const { return engine->engine.settings.quitRequested; }
};

// ---- The four points where the engine plugs in -------------------------------------------------

// Engine start-up: the process-wide tables, the fault translator and the engine object.
bool StartEngine(Session& session) {
  session.engine = zem::StartEngine();
  return session.engine != nullptr;
}

// The option lines of the "ucci" reply.
void AnnounceEngineOptions(Session& session) {
  AnnounceOptions(session.channel, session.engine->engine.settings);
}

// Every command the loop does not answer itself (setoption, position, banmoves, go, and the codes
// that nothing acts on, None included).
void HandleEngineCommand(Session& session) { zem::HandleEngineCommand(*session.engine, session.command); }

// Engine shutdown: frees the engine object and the tables.
void StopEngine(Session& session) { session.engine.reset(); }

// -------------------------------------------------------------------------------------------------

void AppendIdLine(TextChannel& channel, Keyword item, const char16_t* text) {
  MxStringW line(KeywordText(Keyword::Id));
  line.Append(u' ');
  line.Append(KeywordText(item));
  line.Append(u' ');
  line.Append(text);
  channel.WriteLine(line);
}

void Identify(Session& session) {
  TextChannel& channel = session.channel;
  AppendIdLine(channel, Keyword::Name, EngineName);
  AppendIdLine(channel, Keyword::Version, EngineVersion);
  AppendIdLine(channel, Keyword::Copyright, EngineCopyright);
  AppendIdLine(channel, Keyword::Author, EngineAuthor);
  AppendIdLine(channel, Keyword::User, EngineUser);
  AnnounceEngineOptions(session);
  channel.WriteLine(KeywordText(Keyword::UcciOk));
  session.ucciStarted = true;
}

// A first "uci" instead of "ucci" chooses UCI for the rest of the process.
bool ChoosesUci(const MxStringW& line) {
  UciCommand command;
  ParseUciCommandLine(line, command);
  return command.code == UciCode::Uci;
}

void RunUci(Session& session) {
  UciSession uci{*session.engine, session.channel, {EngineName, EngineVersion, EngineAuthor}};
  RunUciSession(uci);
}

void Serve(Session& session) {
  switch (session.command.code) {
    case CommandCode::Ucci:
      break;  // the handshake is answered once
    case CommandCode::IsReady:
      session.channel.WriteLine(KeywordText(Keyword::ReadyOk));
      break;
    case CommandCode::Stop:
      // No search runs while the loop reads: a running search polls the input itself.
      session.channel.WriteLine(KeywordText(Keyword::NoBestMove));
      break;
    case CommandCode::Quit:
      session.engine->engine.settings.quitRequested = true;
      break;
    default:
      HandleEngineCommand(session);
      break;
  }
}

}  // namespace

int RunCommandLoop() {
  // A controller that closes our output must not kill us with a signal: writes then fail with
  // EPIPE, the channel reports the output lost and the loop ends normally.
  std::signal(SIGPIPE, SIG_IGN);

  // Both standard descriptors must be open; without them there is no one to talk to.
  MxConsole standardCheck;
  if (!standardCheck.OpenStandard()) return 0;

  auto session = std::make_unique<Session>();
  if (!StartEngine(*session)) return 0;
  if (!session->channel.OpenStandard()) {
    StopEngine(*session);
    return 0;
  }
  session->engine->engine.settings.quitRequested = false;
  session->engine->engine.channel = &session->channel;

  bool uciMode = false;
  MxStringW line;
  while (!session->QuitRequested()) {
    if (!session->channel.ReadLine(line)) {
      // The input ended and its closing "quit" was handed out (and dropped before "ucci").
      if (session->channel.AtEnd()) break;
      MxSleep(1);
      continue;
    }
    if (!session->ucciStarted && ChoosesUci(line)) {
      uciMode = true;
      RunUci(*session);
      break;
    }
    ParseCommandLine(line, session->command);
    if (!session->ucciStarted) {
      // Before the handshake every other command, "quit" and "isready" included, is dropped.
      if (session->command.code == CommandCode::Ucci) Identify(*session);
      continue;
    }
    Serve(*session);
  }

  // UCI has no farewell line.
  if (!uciMode) session->channel.WriteLine(KeywordText(Keyword::Bye));
  // Give the controller time to read the last line before the process ends.
  MxSleep(50);
  StopEngine(*session);
  return 0;
}

}  // namespace zem
