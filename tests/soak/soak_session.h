#pragma once

// A long random conversation with the real engine binary through pipes. Every step sends one
// command (or a search with what a controller sends during it) and then checks that the engine
// answers "isready" with "readyok" in time, that every reply to a "go" fits the position and the
// banned moves it was given, that no line comes that should not, and that the engine is still
// running. What the engine holds is followed with its own parser and position commands, fed every
// line it reads while idle; during a search only lines that change nothing are sent.

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "board/position.h"
#include "board/position_text.h"
#include "protocol/ucci_command.h"
#include "tests/e2e/engine_process.h"
#include "tests/e2e/largest_table_turn.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/soak/driver_answer.h"
#include "tests/soak/soak_commands.h"
#include "tests/soak/soak_transcript.h"

namespace zem::soak {

// What the engine holds after the lines it has read while idle.
struct EngineModel {
  EngineModel() : position(std::make_unique<Position>()) {}

  // The line as the channel hands it to the parser; the code it has.
  CommandCode Apply(const std::string& bytes) {
    const MxStringW line = Decoded(bytes);
    if (line.IsEmpty()) return CommandCode::None;
    ParseCommandLine(line, command);
    switch (command.code) {
      case CommandCode::Position:
        SetPosition(*position, command.positionText, command.moveTexts);
        break;
      case CommandCode::BanMoves:
        SetBannedMoves(banned, command.bannedMoveTexts);
        break;
      case CommandCode::SetBatch:
        batch = command.batchValue;
        break;
      case CommandCode::SetUseMillisec:
        useMillisec = command.useMillisecValue;
        break;
      case CommandCode::SetHashSize:
        hashBig = command.hashSizeValue >= 1024;
        break;
      default:
        break;
    }
    return command.code;
  }

  // The code the line would have, without taking it in.
  static CommandCode CodeOf(const std::string& bytes) {
    const MxStringW line = Decoded(bytes);
    if (line.IsEmpty()) return CommandCode::None;
    UcciCommand scratch;
    ParseCommandLine(line, scratch);
    return scratch.code;
  }

  static MxStringW Decoded(const std::string& bytes) {
    MxStringW line = fuzz::DecodeInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    line.Trim();
    return line;
  }

  std::unique_ptr<Position> position;
  std::vector<u32> banned;
  UcciCommand command;
  bool batch = false;
  bool useMillisec = true;
  bool hashBig = false;  // the table is a gigabyte or more, up to the machine's largest
};

struct SoakCounts {
  int steps = 0;
  int searches = 0;
  int linesSent = 0;
  int bestMoves = 0;
};

class SoakSession {
 public:
  using Clock = std::chrono::steady_clock;

  SoakSession(u64 seed, std::string book, int readyWithin)
      : random(seed), bookPath(std::move(book)), readyWithinMs(readyWithin) {}

  bool Start() {
    engine = std::make_unique<e2e::EngineProcess>();
    if (!engine->Started()) return Fail("the engine does not start");
    Send("ucci");
    if (!engine->ReadUntil("ucciok")) return Fail("no ucciok");
    Send("setoption bookfiles " + bookPath);
    return CheckReady();
  }

  // One random step and the checks after it; false (with Failure() telling why) on a fault.
  bool Step() {
    ++counts.steps;
    const int kind = random.Below(100);
    bool ok = true;
    if (kind < 18) {
      SendIdle(PositionLine(random));
    } else if (kind < 26) {
      SendIdle(BanMovesLine(random, *model.position));
    } else if (kind < 40) {
      SendIdle(SetOptionLine(random, bookPath, model.hashBig));
    } else if (kind < 50) {
      SendIdle(SafeGarbage(true, random.Percent(5) ? 100 * 1024 : 0));
    } else if (kind < 54) {
      SendIdle("stop");  // nothing to stop: answered "nobestmove"
      ++idleNoBestMoves;
    } else if (kind < 60) {
      SendIdle(IgnoredLine(random));
    } else {
      ok = Search();
    }
    return ok && CheckReady();
  }

  // "quit", at times in the middle of a search: "bye" comes last and the engine exits cleanly.
  bool Quit() {
    const bool duringSearch = !model.batch && random.Percent(50);
    if (duringSearch) {
      Send("go infinite");
      std::this_thread::sleep_for(std::chrono::milliseconds(random.Below(20)));
    }
    Send("quit");
    const std::vector<std::string> lines = engine->ReadToEnd();
    if (lines.empty() || lines.back() != "bye") return Fail("quit is not answered with bye last");
    const auto status = engine->WaitForExit();
    if (!status || !status->CleanExit()) return Fail("the engine does not exit cleanly after quit");
    return true;
  }

  const std::string& Failure() const { return transcript.Failure(); }
  const SoakCounts& Counts() const { return counts; }

 private:
  bool Fail(const std::string& what) { return transcript.Fail(what); }
  void Note(const std::string& entry) { transcript.Note(entry); }

  void Send(const std::string& line) {
    Note("> " + line);
    ++counts.linesSent;
    engine->Send(line);
  }

  // A line the engine reads while idle: the model takes it in. Setting the table's size waits on
  // the system's memory (on a busy machine, huge pages of even a small table may first have to be
  // compacted), so the next "readyok" may take as long as a table's setting may. A table of
  // gigabytes takes the machine's turn for it, held while the engine has it.
  void SendIdle(const std::string& line) {
    if (model.Apply(line) == CommandCode::SetHashSize) {
      if (model.hashBig && !largeTableTurn) largeTableTurn.emplace();
      tableBeingSet = true;
    }
    Send(line);
  }

  int ReadyAllowanceMs() const { return tableBeingSet ? e2e::TableSetTimeoutMs : readyWithinMs; }

  // Garbage that does nothing the checks would have to follow: no quit, no go, no isready, no
  // stop, no new game on a table of gigabytes; during a search (idle false) nothing but ignored codes.
  std::string SafeGarbage(bool idle, std::size_t minimumLength) {
    for (;;) {
      const std::string line = GarbageLine(random, minimumLength);
      const CommandCode code = EngineModel::CodeOf(line);
      const i32 value = static_cast<i32>(code);
      const bool followed =
          code == CommandCode::Quit || code == CommandCode::IsReady || code == CommandCode::Stop ||
          (code == CommandCode::SetNewGame && model.hashBig) ||
          (value >= static_cast<i32>(CommandCode::GoInfinite) && value <= static_cast<i32>(CommandCode::GoIncrement));
      const bool changes = code == CommandCode::Position || code == CommandCode::BanMoves ||
                           (value >= static_cast<i32>(CommandCode::SetUseMillisec) &&
                            value <= static_cast<i32>(CommandCode::SetNewGame));
      if (!followed && (idle || !changes)) return line;
    }
  }

  std::optional<std::string> Receive(int timeoutMs) { return transcript.Receive(*engine, timeoutMs); }

  void SendIsReady() {
    Send("isready");
    readySent.push_back(Clock::now());
  }

  // A "readyok": it answers the oldest open "isready", which must be at most ReadyAllowanceMs old.
  bool TakeReadyOk() {
    if (readySent.empty()) return Fail("readyok without isready");
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - readySent.front());
    readySent.pop_front();
    if (waited.count() > ReadyAllowanceMs()) return Fail("readyok after " + std::to_string(waited.count()) + " ms");
    return true;
  }

  int MsToOldestReady() const {
    const auto due = readySent.front() + std::chrono::milliseconds(ReadyAllowanceMs());
    return std::max(
        1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count()) + 1);
  }

  // "isready" and every line up to its "readyok": only answers of stops sent to an idle engine,
  // and notes on refused input.
  bool CheckReady() {
    SendIsReady();
    while (!readySent.empty()) {
      const std::optional<std::string> line = Receive(MsToOldestReady());
      if (!line)
        return Fail(Failure().empty() ? "no readyok"
                                      : "no readyok within " + std::to_string(ReadyAllowanceMs()) + " ms");
      if (*line == "readyok") {
        if (!TakeReadyOk()) return false;
      } else if (*line == "nobestmove" && idleNoBestMoves > 0) {
        --idleNoBestMoves;
      } else if (line->rfind("info string ", 0) == 0) {
        // A note on input not taken as given: a refused position, a book file that is missing.
      } else {
        return Fail("unexpected line while idle: " + *line);
      }
    }
    // Everything sent before this isready has been read by now.
    idleNoBestMoves = 0;
    tableBeingSet = false;
    if (!model.hashBig) largeTableTurn.reset();
    return true;
  }

  // A go form, what a controller sends during the search, and the check of the reply.
  bool Search() {
    ++counts.searches;
    const GoChoice go = GoLine(random, model.batch, model.useMillisec);
    const ExpectedAnswer expected = ExpectedAnswerFor(*model.position, model.banned);
    const std::string given = fenOf(*model.position);
    Send(go.line);
    bool ended = go.end == GoEnd::Itself;
    if (!model.batch) {
      for (int n = random.Below(5); n > 0; --n) {
        const int action = random.Below(100);
        if (action < 30) {
          SendIsReady();
        } else if (action < 50) {
          Send(SafeGarbage(false, 0));
        } else if (action < 65) {
          Send(random.Percent(50) ? "ponderhit" : "ponderhit draw");
          if (go.end == GoEnd::NeedsPonderhitOrStop) ended = true;
        } else {
          std::this_thread::sleep_for(std::chrono::milliseconds(random.Below(15)));
        }
      }
      if (!ended || random.Percent(15)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(random.Below(30)));
        Send("stop");
        // When the search has ended just before, the idle loop answers this stop itself.
        ++idleNoBestMoves;
      }
    }
    for (;;) {
      // Only a hang is bounded here; the budgets are tiny.
      const int timeoutMs =
          readySent.empty() || model.batch ? SearchWithinMs : std::min(SearchWithinMs, MsToOldestReady());
      const std::optional<std::string> line = Receive(timeoutMs);
      if (!line) return Fail(readySent.empty() ? "no reply to " + go.line : "no readyok during " + go.line);
      if (*line == "readyok") {
        if (!TakeReadyOk()) return false;
      } else if (line->rfind("info ", 0) == 0) {
        continue;
      } else if (*line == "nobestmove" || line->rfind("bestmove ", 0) == 0) {
        ++counts.bestMoves;
        return CheckReply(*line, expected, given, go.line);
      } else {
        return Fail("unexpected line during " + go.line + ": " + *line);
      }
    }
  }

  bool CheckReply(const std::string& line, const ExpectedAnswer& expected, const std::string& given,
                  const std::string& goLine) {
    const std::vector<std::string> words = [&] {
      std::vector<std::string> w;
      std::size_t start = 0;
      while (start < line.size()) {
        std::size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        if (end > start) w.push_back(line.substr(start, end - start));
        start = end + 1;
      }
      return w;
    }();
    const std::string context = " to " + goLine + " in " + given;
    if (words[0] == "nobestmove") {
      return expected.kind == AnswerKind::NoBestMove || Fail("nobestmove" + context);
    }
    if (words.size() < 2 || words[1].size() != 4) return Fail("malformed " + line + context);
    const std::string flag = words.size() > 2 ? words.back() : "";
    if (expected.kind == AnswerKind::Resign) {
      return (words[1] == moveToText(NoMove) && flag == "resign") || Fail(line + " instead of resigning" + context);
    }
    if (expected.kind == AnswerKind::NoBestMove) return Fail(line + " instead of nobestmove" + context);
    if (!(flag.empty() || flag == "draw") || words.size() > 3) return Fail("malformed " + line + context);
    return expected.Allows(textToMove(words[1])) || Fail(line + " is not a legal unbanned move" + context);
  }

  SoakRandom random;
  std::string bookPath;
  int readyWithinMs;
  // Before the engine, so that the turn outlasts it.
  std::optional<e2e::LargestTableTurn> largeTableTurn;
  bool tableBeingSet = false;
  std::unique_ptr<e2e::EngineProcess> engine;
  EngineModel model;
  std::deque<Clock::time_point> readySent;
  int idleNoBestMoves = 0;
  SoakCounts counts;
  SoakTranscript transcript;
};

}  // namespace zem::soak
