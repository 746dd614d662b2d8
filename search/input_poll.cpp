#include "search/engine.h"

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

bool PollInput(Engine& engine) {
  const SearchLimits& limits = engine.limits;
  if (limits.mode == ModeNodes && engine.mainNodes + engine.quiescenceNodes > limits.nodeLimit) {
    return Stop(engine);
  }
  if (limits.mode == ModeClock && !engine.settings.ponder &&
      static_cast<u64>(engine.timer.ElapsedMs()) > limits.timeHardLimit) {
    return Stop(engine);
  }
  if (engine.settings.batch || engine.channel == nullptr) return false;
  // The controller has gone: nothing will ever stop this search otherwise.
  if (engine.channel->AtEnd()) return Quit(engine);
  if (!ParseCommand(*engine.channel, engine.pollCommand)) return false;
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
