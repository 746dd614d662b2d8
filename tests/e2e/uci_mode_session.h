#pragma once

// Helpers for the end-to-end tests of UCI mode: an engine that has answered "uci", the lines of
// one search, and the fields of an "info" line.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "search/hash_table.h"
#include "search/thread_pool.h"
#include "support/strength_levels.h"
#include "tests/e2e/engine_process.h"
#include "tests/e2e/uci_game.h"

namespace zem::e2e {

// Pipes, process scheduling and the poll interval add a little to the engine's own time limits.
#if defined(__SANITIZE_ADDRESS__)
constexpr int TimingSlackMs = 600;
#else
constexpr int TimingSlackMs = 250;
#endif

inline long long MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// Positions without book moves: two middle games and an end game.
constexpr const char* Middlegame = "r1bakab1r/9/1cn3nc1/p1p1p1p1p/9/2P6/P3P1P1P/1C2C1N2/9/RNBAKAB1R w - - 0 1";
constexpr const char* Middlegame2 = "2bakab2/9/2n1c1n2/p3p3p/2p3p2/9/P1P1P1P1P/2N1C1N2/4A4/2BAK1B2 b - - 0 1";
constexpr const char* Endgame = "3k5/9/4b4/9/2p6/6R2/9/9/4A4/3AK4 w - - 0 1";

// The reply to "uci" of an engine whose default book path is the given one; the author line is
// UCCI's.
inline std::vector<std::string> UciHandshakeLines(const std::string& bookPath = BuildBookPath()) {
  return {
      "id name ZEM 0.0.3",
      HandshakeLines(bookPath)[3],
      "option name Threads type spin default 1 min 1 max " + std::to_string(HardwareThreads()),
      "option name Hash type spin default 16 min 16 max " + std::to_string(HashTable::LargestMegabytes()),
      "option name Clear Hash type button",
      "option name Ponder type check default false",
      "option name MultiPV type spin default 1 min 1 max 64",
      "option name Move Overhead type spin default 20 min 0 max 5000",
      "option name OwnBook type check default true",
      "option name BookFile type string default " + EngineSidePath(bookPath),
      "option name Pruning type combo default large var large var none var small var medium",
      "option name Knowledge type combo default large var large var none var small var medium",
      "option name Level type spin default 10 min 1 max 10",
      "option name UCI_LimitStrength type check default false",
      "option name UCI_Elo type spin default " + std::to_string(StrengthLevelElo(FullStrength)) + " min " +
          std::to_string(StrengthLevelElo(1)) + " max " + std::to_string(StrengthLevelElo(FullStrength)),
      "option name EvalFile type string default <built-in>",
      "option name UCI_Variant type combo default xiangqi var xiangqi",
      "uciok",
  };
}

// An engine in UCI mode, the book off unless asked for.
inline std::unique_ptr<EngineProcess> StartedUciEngine(bool ownBook = false) {
  auto engine = std::make_unique<EngineProcess>();
  if (!engine->Started() || !engine->Send("uci") || !engine->ReadUntil("uciok")) return nullptr;
  if (!ownBook) engine->Send("setoption name OwnBook value false");
  return engine;
}

// Every line of one search up to and including "bestmove ...".
inline std::optional<std::vector<std::string>> ReadUciSearch(EngineProcess& engine, int timeoutMs = DefaultTimeoutMs) {
  return engine.ReadUntilPrefix("bestmove ", timeoutMs);
}

// Sends "isready" and reads up to "readyok": every line before it.
inline std::optional<std::vector<std::string>> Synchronise(EngineProcess& engine) {
  engine.Send("isready");
  auto lines = engine.ReadUntil("readyok");
  if (lines) lines->pop_back();
  return lines;
}

// The fields of "info depth ... pv ..."; absent numbers are -1.
struct InfoLine {
  long long depth = -1;
  long long seldepth = -1;
  long long multipv = -1;
  bool mate = false;
  long long score = 0;
  bool hasScore = false;
  bool lowerbound = false;
  bool upperbound = false;
  long long nodes = -1;
  long long nps = -1;
  long long hashfull = -1;
  long long time = -1;
  std::vector<std::string> pv;
};

inline std::optional<InfoLine> ParseInfo(const std::string& line) {
  const std::vector<std::string> w = SplitWords(line);
  if (w.empty() || w[0] != "info" || (w.size() > 1 && w[1] == "string")) return std::nullopt;
  InfoLine info;
  auto number = [&](std::size_t i) { return i < w.size() ? std::stoll(w[i]) : -1; };
  for (std::size_t i = 1; i < w.size(); ++i) {
    const std::string& word = w[i];
    if (word == "depth")
      info.depth = number(++i);
    else if (word == "seldepth")
      info.seldepth = number(++i);
    else if (word == "multipv")
      info.multipv = number(++i);
    else if (word == "nodes")
      info.nodes = number(++i);
    else if (word == "nps")
      info.nps = number(++i);
    else if (word == "hashfull")
      info.hashfull = number(++i);
    else if (word == "time")
      info.time = number(++i);
    else if (word == "lowerbound")
      info.lowerbound = true;
    else if (word == "upperbound")
      info.upperbound = true;
    else if (word == "score" && i + 2 < w.size()) {
      info.hasScore = true;
      info.mate = w[i + 1] == "mate";
      info.score = std::stoll(w[i + 2]);
      i += 2;
    } else if (word == "pv") {
      info.pv.assign(w.begin() + static_cast<long>(i) + 1, w.end());
      break;
    } else {
      return std::nullopt;  // a word UCI mode never writes
    }
  }
  return info;
}

// The info lines of a search that carry a depth, in order.
inline std::vector<InfoLine> DepthLines(const std::vector<std::string>& lines) {
  std::vector<InfoLine> infos;
  for (const std::string& line : lines) {
    const auto info = ParseInfo(line);
    if (info && info->depth >= 0) infos.push_back(*info);
  }
  return infos;
}

// The last line of a search before its answer: "info nodes N nps N hashfull H time T".
inline std::optional<InfoLine> FinalFigures(const std::vector<std::string>& lines) {
  if (lines.size() < 2) return std::nullopt;
  const auto info = ParseInfo(lines[lines.size() - 2]);
  if (!info || info->depth >= 0) return std::nullopt;
  return info;
}

// The move after "bestmove", and the one after "ponder" (empty when there is none).
struct BestMove {
  std::string move;
  std::string ponder;
};

inline BestMove BestMoveOf(const std::string& line) {
  const std::vector<std::string> w = SplitWords(line);
  BestMove best;
  if (w.size() >= 2 && w[0] == "bestmove") best.move = w[1];
  if (w.size() >= 4 && w[2] == "ponder") best.ponder = w[3];
  return best;
}

}  // namespace zem::e2e
