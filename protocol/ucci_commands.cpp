/*
 * Carries out parsed UCCI commands on the engine session. A command is first tried as a go: if it
 * is one, the search limits and the ponder flag are written and the search is run at once.
 * Otherwise a switch on the code stores a session flag, changes a search setting, or sets up the
 * position or the banned moves. Values kept in the session, such as the time unit, take effect
 * when a later timed go computes its budget, so options must arrive before the go they are meant
 * for.
 */
#include "protocol/ucci_commands.h"

#include <algorithm>

#include "board/position_text.h"
#include "protocol/input_notes.h"
#include "protocol/program_files.h"
#include "search/time_budget.h"
#include "search/engine_options.h"
#include "search/pruning.h"
#include "support/text_codec.h"

namespace zem {

namespace {

// The poll interval of each idle level: every 4096, 1024, 256 or 64 nodes.
constexpr u32 PollMaskForIdleLevel[] = {4095, 1023, 255, 63};

// The clamp keeps the index inside the four-entry table: level 7 uses entry 3, mask 63, and level
// -1 uses entry 0, mask 4095.
void SetIdleLevel(MainSearch& search, i32 level) {
  search.shared.limits.pollMask = PollMaskForIdleLevel[std::clamp(level, 0, 3)];
}

// The parser stores 0 for any depth below 1, so "go depth 0" is raised here to a search of depth
// 1. A depth of MaxDepth or more gives the same limits as "go infinite".
void PrepareDepthSearch(SearchLimits& limits, i32 depth) {
  limits.mode = ModeDepth;
  limits.nodeLimit = 1;
  limits.depthLimit = std::clamp(depth, 1, MaxDepth);
}

void PrepareClockSearch(EngineSession& session, const ClockRequest& request, bool ponder) {
  const bool adaptive =
      AdaptiveClockFor(LevelParamsFor(session.search.shared.settings.pruningLevel).clock.adaptive, request);
  // The times go in as the controller sent them, together with the session's unit flag. The bonus
  // comes from "setoption ponder" and is separate from the ponder flag of this go.
  const TimeBudget budget = AllocateTimeFor(adaptive, request, session.useMillisec, session.ponderTimeBonus);
  session.search.ponder = ponder;
  SearchLimits& limits = session.search.shared.limits;
  limits.mode = ModeClock;
  limits.adaptiveClock = adaptive;
  limits.depthLimit = MaxDepth;
  // The limits are unsigned, so a negative budget would turn into a huge one in these casts; the
  // allocation has to return values of 0 or more.
  limits.timeCheckAfter = static_cast<u64>(budget.checkAfter);
  limits.timeTarget = static_cast<u64>(budget.target);
  limits.timeHardLimit = static_cast<u64>(budget.hardLimit);
}

// The increments keep the defaults of ClockRequest, since this form of go carries none.
ClockRequest MovesToGoRequest(const GoMovesToGoArgs& go) {
  ClockRequest r;
  r.movesToGoForm = true;
  r.time = go.time;
  r.opponentTime = go.opponentTime;
  r.movesToGo = go.movesToGo;
  r.opponentMovesToGo = go.opponentMovesToGo;
  r.opponentGiven = go.opponentGiven;
  return r;
}

ClockRequest IncrementRequest(const GoIncrementArgs& go) {
  ClockRequest r;
  r.time = go.time;
  r.opponentTime = go.opponentTime;
  r.increment = go.increment;
  r.opponentIncrement = go.opponentIncrement;
  r.opponentGiven = go.opponentGiven;
  return r;
}

}  // namespace

void SetBookFiles(MainSearch& search, const std::vector<MxStringW>& names) {
  if (!names.empty()) SetBookFile(search, names.front());
}

std::string ApplyKnowledgeOption(MainSearch& search, const UcciCommand& command) {
  if (command.code == CommandCode::SetKnowledge) {
    SetKnowledgeLevel(search, command.knowledgeLevel);
  } else if (command.code == CommandCode::SetEvalFile) {
    // Without a file name an empty name is still passed on, whereas an empty book list is skipped.
    const MxStringW name = command.evalFiles.empty() ? MxStringW() : command.evalFiles.front();
    // A refusal is returned in place of the general notice; in the other cases the notice is built
    // last, from the settings as they now stand.
    if (const std::optional<NetworkRefusal> refused = SetNetworkFile(search, name)) return refused->Text();
  }
  return KnowledgeNotice(search.shared);
}

// A draw offer ("go draw ...") is read and has no effect: the engine neither accepts nor offers
// draws, and searches the same way either way.
bool PrepareGo(EngineSession& session, const UcciCommand& command) {
  SearchLimits& limits = session.search.shared.limits;
  switch (command.code) {
    case CommandCode::GoInfinite:
      // Each go form overwrites the ponder flag, so that of an earlier go cannot linger.
      session.search.ponder = command.goInfinite.ponder;
      PrepareDepthSearch(limits, MaxDepth);
      return true;
    case CommandCode::GoDepth:
      session.search.ponder = command.goDepth.ponder;
      PrepareDepthSearch(limits, command.goDepth.depth);
      return true;
    case CommandCode::GoMovesToGo:
      PrepareClockSearch(session, MovesToGoRequest(command.goMovesToGo), command.goMovesToGo.ponder);
      return true;
    case CommandCode::GoIncrement:
      PrepareClockSearch(session, IncrementRequest(command.goIncrement), command.goIncrement.ponder);
      return true;
    default:
      // Nothing has been written at this point, so the caller can go on to treat the command as an
      // option or a position.
      return false;
  }
}

MxStringW HandleEngineCommand(EngineSession& session, const UcciCommand& command) {
  MainSearch& search = session.search;
  if (PrepareGo(session, command)) {
    RunSearch(search);
    return {};
  }
  switch (command.code) {
    case CommandCode::SetUseMillisec:
      session.useMillisec = command.useMillisecValue;
      break;
    case CommandCode::SetBatch:
      session.batch = command.batchValue;
      break;
    case CommandCode::SetPonder:
      session.ponderTimeBonus = command.ponderValue;
      break;
    case CommandCode::SetUseBook:
      SetBookUse(search, command.useBookValue);
      break;
    case CommandCode::SetBookFiles:
      SetBookFiles(search, command.bookFiles);
      // The test reads the path now held in the settings. The check for an empty list comes first,
      // because otherwise a command that changed nothing could report a path set earlier.
      if (!command.bookFiles.empty() && FirstReadableFile({search.shared.settings.bookPath}).IsEmpty()) {
        return UnreadableBookNote("bookfiles", search.shared.settings.bookPath);
      }
      break;
    case CommandCode::SetHashSize:
      SetHashSizeMegabytes(search, command.hashSizeValue);
      break;
    case CommandCode::SetThreads:
      SetSearchThreads(search, command.threadsValue);
      break;
    case CommandCode::SetIdle:
      SetIdleLevel(search, command.idleLevel);
      break;
    case CommandCode::SetPruning:
      SetPruningLevel(search, command.pruningLevel);
      break;
    case CommandCode::SetKnowledge:
    case CommandCode::SetEvalFile:
      // Said once, where the option is set: not at every search.
      return FromCodePage(ApplyKnowledgeOption(search, command).c_str(), Utf8CodePage);
    case CommandCode::SetNewGame:
      StartNewGame(search);
      break;
    case CommandCode::Position: {
      // An empty string means the position was accepted; other text is the reason to report.
      const std::string fault = SetPosition(search.thread.position, command.positionText, command.moveTexts);
      if (!fault.empty()) return RefusedPositionNote(fault);
      break;
    }
    case CommandCode::BanMoves:
      // The parser clears this list at each "banmoves" line, so one without moves passes an empty
      // list.
      SetBannedMoves(search.shared.bannedMoves, command.bannedMoveTexts);
      break;
    default:
      break;  // accepted options without effect ("debug" among them), replies of the other side, unusable lines
  }
  return {};
}

}  // namespace zem
