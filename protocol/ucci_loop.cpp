/*
 * Runs one UCCI session over a text channel: it sends the identification, the option lines and the
 * closing "ucciok", then reads, parses and serves one line at a time. Readiness, stop and quit are
 * answered here, and the rest goes to HandleEngineCommand, whose note, if any, is sent back as an
 * "info string" line. A go command blocks the loop until its search returns.
 */
#include "protocol/ucci_loop.h"

#include "protocol/engine_identity.h"
#include "protocol/ucci_command.h"
#include "protocol/ucci_commands.h"
#include "protocol/ucci_options.h"
#include "protocol/ucci_reporter.h"
#include "support/stopwatch.h"

namespace zem {

namespace {

void AppendIdLine(TextChannel& channel, Keyword item, const char16_t* text) {
  MxStringW line(KeywordText(Keyword::Id));
  line.Append(u' ');
  line.Append(KeywordText(item));
  line.Append(u' ');
  line.Append(text);
  channel.WriteLine(line);
}

void Identify(EngineSession& engine, TextChannel& channel) {
  const EngineIdentity& id = ZemIdentity;
  AppendIdLine(channel, Keyword::Name, id.name);
  AppendIdLine(channel, Keyword::Version, id.version);
  AppendIdLine(channel, Keyword::Copyright, id.copyright);
  AppendIdLine(channel, Keyword::Author, id.author);
  AppendIdLine(channel, Keyword::User, id.user);
  // The option lines must come before "ucciok", which closes the handshake.
  AnnounceUcciOptions(channel, engine.search.shared.settings, engine.useMillisec);
  channel.WriteLine(KeywordText(Keyword::UcciOk));
}

void Serve(EngineSession& engine, TextChannel& channel, const UcciCommand& command) {
  switch (command.code) {
    case CommandCode::Ucci:
      // RunUcciSession has already identified the engine before its first read, so a repeated
      // "ucci" gets no reply.
      break;  // the handshake is answered once
    case CommandCode::IsReady:
      channel.WriteLine(KeywordText(Keyword::ReadyOk));
      break;
    case CommandCode::Stop:
      // No search runs while the loop reads: a running search polls the input itself.
      channel.WriteLine(KeywordText(Keyword::NoBestMove));
      break;
    case CommandCode::Quit:
      engine.quitRequested = true;
      break;
    default: {
      // Options, position, banmoves, go, and the codes that nothing acts on, None included.
      const MxStringW note = HandleEngineCommand(engine, command);
      if (!note.IsEmpty()) {
        MxStringW line = MxStringW::FromAscii("info string ");
        line.Append(note);
        channel.WriteLine(line);
      }
      break;
    }
  }
}

}  // namespace

void RunUcciSession(EngineSession& engine, TextChannel& channel) {
  UcciReporter reporter(channel, engine);
  // The reporter is a local object, so the pointer is cleared before returning; otherwise it would
  // dangle.
  engine.search.events = &reporter;
  Identify(engine, channel);
  // Reused for every line: fields of earlier commands stay in it, so only those belonging to the
  // current code may be read.
  UcciCommand command;
  MxStringW line;
  while (!engine.quitRequested) {
    if (!channel.ReadLine(line)) {
      // No line means either nothing yet or nothing ever again. AtEnd tells them apart, and ends
      // the loop even if the closing "quit" was read elsewhere.
      if (channel.AtEnd()) break;
      MxSleep(1);
      continue;
    }
    ParseCommandLine(line, command);
    Serve(engine, channel, command);
  }
  engine.search.events = nullptr;
}

}  // namespace zem
