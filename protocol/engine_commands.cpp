/*
 * Starts the engine and carries out parsed UCCI commands on it. HandleEngineCommand first offers a
 * command to PrepareGo, which turns the four go forms into search limits and flags, and then runs
 * the search; other codes reach a switch that changes options, hash table, helper threads,
 * position or banned moves. Settings and limits stay in the Engine between commands, so a go works
 * with what earlier options left there. StartEngine has to succeed first, since it builds the
 * tables and the session the handlers work on.
 */
#include "protocol/engine_commands.h"

#include <algorithm>

#include "board/isaac.h"
#include "board/tables.h"
#include "protocol/program_files.h"
#include "protocol/settings.h"
#include "protocol/time_allocation.h"
#include "search/position_commands.h"
#include "support/fault.h"
#include "support/stopwatch.h"

namespace zem {

namespace {

// The poll interval of each idle level: every 4096, 1024, 256 or 64 nodes.
constexpr u32 PollMaskForIdleLevel[] = {4095, 1023, 255, 63};

EngineSettings DefaultSettings() {
  EngineSettings settings;
  settings.bookPath = DefaultBookPath();
  return settings;
}

// A note for the controller's log on input that was not taken as given.
void InfoString(Engine& engine, const MxStringW& text) {
  // StartEngine sets no channel, so until the caller supplies one a note is dropped silently.
  if (engine.channel == nullptr) return;
  MxStringW line = MxStringW::FromAscii("info string ");
  line.Append(text);
  engine.channel->WriteLine(line);
}

void SetIdleLevel(Engine& engine, i32 level) {
  engine.settings.idleSleep = false;
  // The clamp keeps the index inside the four-entry table: level 7 reads entry 3, mask 63, and a
  // negative level reads entry 0, mask 4095.
  engine.limits.pollMask = PollMaskForIdleLevel[std::clamp(level, 0, 3)];
}

void SetFlags(Engine& engine, bool ponder, bool draw) {
  engine.settings.ponder = ponder;
  engine.settings.drawOffered = draw;
}

// Depth is held to 1..MaxDepth, so "go depth 0" still searches one ply deep. The clock limits of
// an earlier go are left as they were; the mode is what tells the two kinds of search apart.
void PrepareDepthSearch(Engine& engine, i32 depth) {
  engine.limits.mode = ModeDepth;
  engine.limits.nodeLimit = 1;
  engine.limits.depthLimit = std::clamp(depth, 1, MaxDepth);
}

// AllocateTime needs the unit setting because the request carries the times as the controller
// wrote them, in seconds or milliseconds. Depth is opened up to MaxDepth, replacing the limit a
// previous depth search may have left.
void PrepareClockSearch(EngineSession& session, const ClockRequest& request, bool ponder,
                        bool draw) {
  Engine& engine = session.engine;
  const TimeBudget budget =
      AllocateTime(request, engine.settings.useMillisec, session.ponderTimeBonus);
  SetFlags(engine, ponder, draw);
  engine.limits.mode = ModeClock;
  engine.limits.depthLimit = MaxDepth;
  engine.limits.timeCheckAfter = static_cast<u64>(budget.checkAfter);
  engine.limits.timeTarget = static_cast<u64>(budget.target);
  engine.limits.timeHardLimit = static_cast<u64>(budget.hardLimit);
}

// The increments keep ClockRequest's defaults, since this form of go has none; movesToGoForm marks
// which fields count.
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

void SetBookPath(EngineSettings& settings, const std::vector<MxStringW>& names) {
  if (names.empty()) return;
  MxStringW path = names.front();
  i32 filePart = MxStringW::NotFound;
  // When no absolute path can be made, the name is copied afresh, so nothing a failed call did to
  // the text reaches the settings.
  if (!path.MakeFullPath(filePart)) path = names.front();
  settings.bookPath = path;
}

// A failed table build returns null before the fault translator is installed or a session exists,
// so the caller has nothing to undo.
std::unique_ptr<EngineSession> StartEngine() {
  processRandomPair().seedZero();
  if (!buildTables()) return nullptr;
  InstallFaultTranslator();
  auto session = std::make_unique<EngineSession>();
  Engine& engine = session->engine;
  engine.settings = DefaultSettings();
  engine.hashTable.ResizeHashTable(HashTable::DefaultLog2Bytes);
  ResetSearchState(engine);
  return session;
}

// Only the low byte of the tick count is used, giving 256 possible seeds: tick 1000 seeds with
// 232. The order matters: the generators are reseeded before the new opening is seeded, and the
// clearing comes before it too, or it would wipe the entries just placed.
void StartNewGame(Engine& engine) {
  processRandomPair().reseed(static_cast<u8>(MxTickCount() & 255));
  engine.hashTable.ClearHashTable();
  engine.hashTable.SeedOpeningEntries();
}

bool PrepareGo(EngineSession& session, const UcciCommand& command) {
  Engine& engine = session.engine;
  switch (command.code) {
    // An infinite search is a depth search with the largest depth, not a mode of its own.
    case CommandCode::GoInfinite:
      SetFlags(engine, command.goInfinite.ponder, command.goInfinite.draw);
      PrepareDepthSearch(engine, MaxDepth);
      return true;
    case CommandCode::GoDepth:
      SetFlags(engine, command.goDepth.ponder, command.goDepth.draw);
      PrepareDepthSearch(engine, command.goDepth.depth);
      return true;
    case CommandCode::GoMovesToGo:
      PrepareClockSearch(session, MovesToGoRequest(command.goMovesToGo),
                         command.goMovesToGo.ponder, command.goMovesToGo.draw);
      return true;
    case CommandCode::GoIncrement:
      PrepareClockSearch(session, IncrementRequest(command.goIncrement),
                         command.goIncrement.ponder, command.goIncrement.draw);
      return true;
    default:
      return false;
  }
}

void HandleEngineCommand(EngineSession& session, const UcciCommand& command) {
  Engine& engine = session.engine;
  EngineSettings& settings = engine.settings;
  // On false PrepareGo has changed nothing, so the switch below starts from untouched limits and
  // flags.
  if (PrepareGo(session, command)) {
    RunSearch(engine);
    return;
  }
  switch (command.code) {
    case CommandCode::SetUseMillisec:
      settings.useMillisec = command.useMillisecValue;
      break;
    case CommandCode::SetBatch:
      settings.batch = command.batchValue;
      break;
    case CommandCode::SetDebug:
      settings.debug = command.debugValue;
      break;
    case CommandCode::SetPonder:
      // The option is kept in the session because settings.ponder means something else: SetFlags
      // overwrites it at each go with that command's own ponder word.
      session.ponderTimeBonus = command.ponderValue;
      break;
    case CommandCode::SetUseBook:
      settings.useBook = command.useBookValue;
      break;
    case CommandCode::SetBookFiles:
      SetBookPath(settings, command.bookFiles);
      // The new path stays set even when unreadable; the controller only gets a note. An empty
      // list left the old path in place, so it is not checked.
      if (!command.bookFiles.empty() && FirstReadableFile({settings.bookPath}).IsEmpty()) {
        MxStringW note = MxStringW::FromAscii("bookfiles: no readable file ");
        note.Append(settings.bookPath);
        note.AppendAscii(": no book moves until it can be read");
        InfoString(engine, note);
      }
      break;
    case CommandCode::SetHashSize:
      engine.hashTable.SetHashSizeMegabytes(command.hashSizeValue);
      break;
    case CommandCode::SetThreads:
      // The threads start now rather than in the next search's time.
      settings.threads = std::clamp(command.threadsValue, 1, HardwareThreads());
      // The searching thread itself counts as one: 4 threads mean 3 helpers, and 1 means none.
      engine.helpers.SetHelperCount(settings.threads - 1);
      break;
    case CommandCode::SetIdle:
      SetIdleLevel(engine, command.idleLevel);
      break;
    case CommandCode::SetPruning:
      settings.pruning = command.pruningLevel != 0;
      settings.pruningLevel = ClampPruningLevel(command.pruningLevel);
      break;
    case CommandCode::SetNewGame:
      StartNewGame(engine);
      break;
    case CommandCode::Position: {
      // An empty string means the position was taken; otherwise it holds the reason for the
      // refusal.
      const std::string refusal = SetPosition(engine.position, command.positionText, command.moveTexts);
      if (!refusal.empty()) {
        InfoString(engine, MxStringW::FromAscii(("position: refused, " + refusal + "; the position stays as it was").c_str()));
      }
      break;
    }
    case CommandCode::BanMoves:
      SetBannedMoves(engine.bannedMoves, command.bannedMoveTexts);
      break;
    default:
      break;  // accepted options without effect, replies of the other side, unusable lines
  }
}

}  // namespace zem
