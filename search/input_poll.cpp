#include "search/engine.h"
#include "search/search_worker.h"
#include "search/uci_report.h"

namespace zem {

namespace {

bool Stop(Engine& engine) {
  engine.stopRequested = 1;
  return true;
}

bool Quit(Engine& engine) {
  engine.settings.quitRequested = true;
  return Stop(engine);
}

}  // namespace

u64 SearchedNodes(const Engine& engine) {
  return engine.mainNodes + engine.quiescenceNodes + engine.helpers.HelperNodes();
}

bool PollInput(Engine& engine) {
  engine.nextPollAt = (engine.mainNodes | engine.limits.pollMask) + 1;
  if (engine.worker != nullptr) return engine.worker->Poll();
  const SearchLimits& limits = engine.limits;
  if ((limits.mode & ModeNodes) != 0 && SearchedNodes(engine) > limits.nodeLimit) {
    return Stop(engine);
  }
  if ((limits.mode & ModeClock) != 0 && !engine.settings.ponder &&
      static_cast<u64>(engine.timer.ElapsedMs()) > limits.timeHardLimit) {
    return Stop(engine);
  }
  return AnswerPolledCommand(engine);
}

bool AnswerPolledCommand(Engine& engine) {
  if (engine.channel == nullptr) return false;
  // Batch mode reads no command during a search; yet with the controller gone nothing could ever
  // end an infinite or pondering search, so that alone stops it.
  if (engine.settings.batch) return engine.channel->ControllerGone() && Stop(engine);
  // The controller has gone: nothing will ever stop this search otherwise.
  if (engine.channel->AtEnd()) return Quit(engine);
  MxStringW line;
  if (!engine.channel->ReadLine(line)) return false;
  ParseCommandLine(line, engine.pollCommand);
  if (HoldsForLater(engine, line)) return false;
  switch (engine.pollCommand.code) {
    case CommandCode::IsReady:
      engine.channel->WriteLine(MxStringW(u"readyok"));
      return false;
    case CommandCode::Stop:
      return Stop(engine);
    case CommandCode::Quit:
      return Quit(engine);
    case CommandCode::PonderHit:
      if (engine.pollCommand.ponderhitDraw) engine.settings.drawOffered = true;
      if (engine.stopOnPonderhit) return Stop(engine);
      engine.settings.ponder = false;
      return false;
    default:
      return false;
  }
}

}  // namespace zem
