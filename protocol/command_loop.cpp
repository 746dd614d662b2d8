#include "protocol/command_loop.h"

#include <memory>

#include "protocol/engine_identity.h"
#include "protocol/engine_session.h"
#include "protocol/text_channel.h"
#include "protocol/ucci_command.h"
#include "protocol/ucci_loop.h"
#include "protocol/uci_command.h"
#include "protocol/uci_session.h"
#include "support/console.h"
#include "support/stopwatch.h"

namespace zem {

namespace {

enum class Dialect { None, Ucci, Uci };

// The first "ucci" or "uci" line chooses the dialect for the rest of the process; every line
// before it, "quit" and "isready" included, is dropped. None when the input ends first.
Dialect ChooseDialect(TextChannel& channel) {
  MxStringW line;
  UcciCommand command;
  for (;;) {
    if (!channel.ReadLine(line)) {
      // The input ended and its closing "quit" was handed out (and dropped).
      if (channel.AtEnd()) return Dialect::None;
      MxSleep(1);
      continue;
    }
    UciCommand uci;
    ParseUciCommandLine(line, uci);
    if (uci.code == UciCode::Uci) return Dialect::Uci;
    ParseCommandLine(line, command);
    if (command.code == CommandCode::Ucci) return Dialect::Ucci;
  }
}

}  // namespace

int RunCommandLoop() {
  // Both standard descriptors must be open; without them there is no one to talk to.
  MxConsole standardCheck;
  if (!standardCheck.OpenStandard()) return 0;

  // Engine start-up: the process-wide tables, the fault translator and the engine object.
  std::unique_ptr<EngineSession> engine = StartEngine();
  if (engine == nullptr) return 0;
  auto channel = std::make_unique<TextChannel>();
  if (!channel->OpenStandard()) return 0;

  const Dialect dialect = ChooseDialect(*channel);
  if (dialect == Dialect::Ucci) RunUcciSession(*engine, *channel);
  if (dialect == Dialect::Uci) {
    UciSession uci{*engine, *channel, ZemIdentity};
    RunUciSession(uci);
  }
  // UCI has no farewell line.
  if (dialect != Dialect::Uci) channel->WriteLine(KeywordText(Keyword::Bye));
  // Give the controller time to read the last line before the process ends.
  MxSleep(50);
  // Engine shutdown: frees the engine object and the tables.
  engine.reset();
  return 0;
}

}  // namespace zem
