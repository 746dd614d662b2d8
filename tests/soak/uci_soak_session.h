#pragma once

// The soak of UCI mode: a long random conversation in UCI's words. Every step sends a position,
// an option with a good or bad value, a refused line, an inspection command or a search with what
// a GUI sends during it, then checks that "isready" is answered in time, that idle lines are only
// the answers the step asked for, that every search ends with a legal "bestmove" (with a legal
// ponder reply) only after "stop" or "ponderhit" when it was a ponder or infinite search, and that
// the engine keeps running.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "board/position.h"
#include "board/position_text.h"
#include "protocol/uci_command.h"
#include "tests/e2e/engine_process.h"
#include "tests/e2e/largest_table_turn.h"
#include "tests/soak/driver_answer.h"
#include "tests/soak/soak_commands.h"
#include "tests/soak/soak_transcript.h"

namespace zem::soak {

// How a UCI search is ended: by itself, by "stop" only, or by "ponderhit" too.
enum class UciGoEnd { Itself, NeedsStop, NeedsPonderhitOrStop };

class UciSoakSession {
 public:
  UciSoakSession(u64 seed, int readyWithin)
      : random(seed), readyWithinMs(readyWithin), position(std::make_unique<Position>()) {}

  bool Start() {
    engine = std::make_unique<e2e::EngineProcess>();
    if (!engine->Started()) return Fail("the engine does not start");
    Send("uci");
    if (!engine->ReadUntil("uciok")) return Fail("no uciok");
    return CheckReady(false);
  }

  bool Step() {
    ++steps;
    const int kind = random.Below(100);
    if (kind < 20) return SendPosition() && CheckReady(false);
    if (kind < 35) {
      const std::string line = OptionLine();
      return Send(line) && CheckReady(false, SetsTableSize(line));
    }
    if (kind < 42) return Send(RefusedLine()) && CheckReady(false);
    if (kind < 47) {
      Send(random.Pick(std::vector<std::string>{"d", "eval", "go perft 1", "go perft 2", "ucinewgame"}));
      return CheckReady(true);
    }
    return Search() && CheckReady(false);
  }

  // "quit", at times during an infinite search: its bestmove comes, then the process ends.
  bool Quit() {
    const bool duringSearch = random.Percent(50);
    if (duringSearch) Send("go infinite");
    Send("quit");
    const std::vector<std::string> lines = engine->ReadToEnd();
    if (duringSearch && (lines.empty() || lines.back().rfind("bestmove ", 0) != 0)) {
      return Fail("quit during a search does not answer its bestmove last");
    }
    const auto status = engine->WaitForExit();
    return (status && status->CleanExit()) || Fail("the engine does not exit cleanly after quit");
  }

  const std::string& Failure() const { return transcript.Failure(); }
  int Steps() const { return steps; }
  int Searches() const { return searches; }

 private:
  bool Fail(const std::string& what) { return transcript.Fail(what); }

  bool Send(const std::string& line) {
    transcript.Note("> " + line);
    engine->Send(line);
    return true;
  }

  std::optional<std::string> Receive(int timeoutMs) { return transcript.Receive(*engine, timeoutMs); }

  // The position lines of the UCCI soak: UCI reads them by the same rules.
  bool SendPosition() {
    const std::string line = PositionLine(random);
    UciCommand command;
    ParseUciCommandLine(MxStringW::FromAscii(line.c_str()), command);
    if (command.code == UciCode::Position && !command.positionText.IsEmpty()) {
      SetPosition(*position, command.positionText, command.moveTexts);
    }
    return Send(line);
  }

  std::string OptionLine() {
    const std::string value = random.Pick(
        std::vector<std::string>{"", "0", "1", "3", "-5", "64", "true", "false", "x", "none", "large", "xiangqi"});
    const std::string name = random.Pick(std::vector<std::string>{"Hash", "Clear Hash", "Ponder", "MultiPV",
                                                                  "Move Overhead", "OwnBook", "Pruning", "UCI_Variant",
                                                                  "Threads", "multipv", "NoSuchOption", "BookFile"});
    if (random.Percent(10)) return "setoption " + value;
    return "setoption name " + name + (random.Percent(85) ? " value " + value : "");
  }

  // Lines the UCI loop refuses with "info string": unknown words, UCCI's commands, bad go words.
  std::string RefusedLine() {
    for (;;) {
      const std::string line = random.Percent(40)
                                   ? GarbageLine(random)
                                   : random.Pick(std::vector<std::string>{"ucci", "banmoves h2e2", "probe",
                                                                          "info depth 1", "bestmove h2e2", "hello"});
      UciCommand command;
      ParseUciCommandLine(MxStringW::FromAscii(line.c_str()), command);
      if (command.code == UciCode::None && !command.word.IsEmpty()) return line;
    }
  }

  struct GoChoice {
    std::string line;
    UciGoEnd end = UciGoEnd::Itself;
  };

  GoChoice GoLine(std::vector<Move>& restricted) {
    auto ms = [&](int high) { return std::to_string(random.Between(1, high)); };
    GoChoice go;
    switch (random.Below(8)) {
      case 0:
        go = {"go depth " + std::to_string(random.Between(1, 4))};
        break;
      case 1:
        go = {"go nodes " + ms(30000)};
        break;
      case 2:
        go = {"go movetime " + ms(60)};
        break;
      case 3:
        go = {"go wtime " + ms(2000) + " btime " + ms(2000) + " winc " + ms(30) + " binc " + ms(30)};
        break;
      case 4:
        go = {"go wtime " + ms(2000) + " btime " + ms(2000) + " movestogo " + ms(20)};
        break;
      case 5:
        go = {"go mate " + std::to_string(random.Between(1, 2))};
        break;
      case 6:
        go = {"go infinite", UciGoEnd::NeedsStop};
        break;
      default:
        go = {"go ponder wtime " + ms(2000) + " btime " + ms(2000), UciGoEnd::NeedsPonderhitOrStop};
        break;
    }
    if (random.Percent(20)) {
      Move legal[MaxMoveEntries];
      const int count = generateLegalMoves(*position, legal);
      go.line += " searchmoves";
      for (int n = random.Between(1, 3); n > 0; --n) {
        const Move move = count > 0 && random.Percent(85) ? legal[random.Below(count)] : Move{0x3333};
        go.line += ' ';
        go.line += moveToText(move);
        if (position->isValidMove(move)) restricted.push_back(move);
      }
    }
    return go;
  }

  bool Search() {
    ++searches;
    std::vector<Move> restricted;
    const GoChoice go = GoLine(restricted);
    const ExpectedAnswer expected = ExpectedAnswerFor(*position, {});
    Send(go.line);
    bool readySent = false;
    if (go.end != UciGoEnd::Itself) {
      std::this_thread::sleep_for(std::chrono::milliseconds(random.Below(30)));
      if (random.Percent(40)) {
        Send("isready");
        readySent = true;
      }
      Send(go.end == UciGoEnd::NeedsPonderhitOrStop && random.Percent(60) ? "ponderhit" : "stop");
    }
    for (;;) {
      const std::optional<std::string> line = Receive(SearchWithinMs);
      if (!line) return Fail("no bestmove to " + go.line);
      if (*line == "readyok" && readySent) {
        readySent = false;
      } else if (line->rfind("info ", 0) == 0) {
        continue;
      } else if (line->rfind("bestmove ", 0) == 0) {
        return !readySent ? CheckBestMove(*line, expected, restricted, go.line) : Fail("bestmove before readyok");
      } else {
        return Fail("unexpected line during " + go.line + ": " + *line);
      }
    }
  }

  bool CheckBestMove(const std::string& line, const ExpectedAnswer& expected, const std::vector<Move>& restricted,
                     const std::string& goLine) {
    const std::string context = " to " + goLine + " in " + fenOf(*position);
    std::vector<std::string> words;
    for (std::size_t start = 0; start < line.size();) {
      std::size_t end = line.find(' ', start);
      if (end == std::string::npos) end = line.size();
      words.push_back(line.substr(start, end - start));
      start = end + 1;
    }
    if (expected.kind == AnswerKind::NoBestMove || expected.kind == AnswerKind::Resign) {
      return line == "bestmove (none)" || Fail(line + " instead of (none)" + context);
    }
    if ((words.size() != 2 && words.size() != 4) || (words.size() == 4 && words[2] != "ponder")) {
      return Fail("malformed " + line + context);
    }
    const Move move = textToMove(words[1]);
    if (!expected.Allows(move)) return Fail(line + " is not a legal move" + context);
    const bool restrictedRoot = !restricted.empty() && expected.kind == AnswerKind::Playable;
    if (restrictedRoot && std::find(restricted.begin(), restricted.end(), move) == restricted.end()) {
      return Fail(line + " is not among the searchmoves" + context);
    }
    if (words.size() == 4) {
      position->makeMove(move);
      const Move reply = textToMove(words[3]);
      const bool legal = position->isValidMove(reply) && position->makeMove(reply);
      if (legal) position->unmakeMove();
      position->unmakeMove();
      if (!legal) return Fail(line + ": the ponder move is not a legal reply" + context);
    }
    return true;
  }

  // Whether the option line may set the table's size, which waits on the system's memory.
  static bool SetsTableSize(const std::string& line) {
    UciCommand command;
    ParseUciCommandLine(MxStringW::FromAscii(line.c_str()), command);
    return command.code == UciCode::SetOption && command.optionName.EqualsNoCase(u"Hash");
  }

  // "isready" and every line up to its "readyok": refusals only, or anything after an
  // inspection command. After the table's size is set, readyok may take as long as that may.
  bool CheckReady(bool anyAnswer, bool tableSet = false) {
    Send("isready");
    const auto sent = std::chrono::steady_clock::now();
    for (;;) {
      const std::optional<std::string> line = Receive(tableSet ? e2e::TableSetTimeoutMs : readyWithinMs * 4);
      if (!line) return false;
      if (*line == "readyok") break;
      if (line->rfind("bestmove", 0) == 0) return Fail("bestmove while idle");
      if (!anyAnswer && line->rfind("info string ", 0) != 0) return Fail("unexpected line while idle: " + *line);
    }
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    // An inspection command (perft, a new game's table) may take its time; a plain isready not.
    return anyAnswer || tableSet || waited.count() <= readyWithinMs ||
           Fail("readyok after " + std::to_string(waited.count()) + " ms");
  }

  SoakRandom random;
  int readyWithinMs;
  std::unique_ptr<Position> position;
  std::unique_ptr<e2e::EngineProcess> engine;
  SoakTranscript transcript;
  int steps = 0;
  int searches = 0;
};

}  // namespace zem::soak
