#pragma once

// The random command lines of the soak test: positions reached by random legal play (sometimes
// with illegal or malformed moves), banned-move lists, every option with good and bad values,
// garbage of every kind, every go form with a tiny budget, and lines of 100 KB.

#include <memory>
#include <string>
#include <vector>

#include "board/movegen.h"
#include "board/perft.h"
#include "board/position.h"
#include "board/tables.h"
#include "support/int_types.h"

namespace zem::soak {

// splitmix64: small, fast, and a run is repeated exactly from its seed.
class SoakRandom {
 public:
  explicit SoakRandom(u64 seed) : state(seed) {}
  u64 Next() {
    u64 z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<u64>(n)); }
  int Between(int low, int high) { return low + Below(high - low + 1); }
  bool Percent(int percent) { return Below(100) < percent; }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(Below(static_cast<int>(items.size())))];
  }

 private:
  u64 state;
};

inline std::string Join(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
  return line;
}

// Printable words, protocol words among them, and raw bytes of every value but the line feed.
inline std::string GarbageWord(SoakRandom& random) {
  static const std::vector<std::string> words = {
      "go",          "depth",   "time",      "ponder", "draw",     "infinite",     "movestogo", "increment",
      "position",    "fen",     "startpos",  "moves",  "banmoves", "setoption",    "hashsize",  "newgame",
      "usebook",     "ucci",    "bookfiles", "idle",   "id",       "name",         "info",      "bestmove",
      "probe",       "pophash", "nodes",     "-1",     "0",        "99999999999",  "h2e2",      "a0a0",
      "j9z9",        "^<^<",    ";",         "/",      "\t",       "\xE4\xB8\xAD", "\xFF",      "\xF0\x9F\x98\x80",
      "rnbakabnr/9", "w",       "b",         "-",
  };
  if (random.Percent(70)) return random.Pick(words);
  std::string word;
  for (int n = random.Between(1, 12); n > 0; --n) {
    char c = static_cast<char>(random.Below(256));
    word += c == '\n' ? 'x' : c;
  }
  return word;
}

inline std::string GarbageLine(SoakRandom& random, std::size_t minimumLength = 0) {
  std::vector<std::string> words;
  std::size_t length = 0;
  for (int n = random.Between(1, 8); n > 0 || length < minimumLength; --n) {
    words.push_back(GarbageWord(random));
    length += words.back().size() + 1;
  }
  return Join(words);
}

// A game of random legal moves from the start position, with the position after each move.
struct RandomGame {
  std::vector<std::string> moves;
  std::vector<std::string> fens;  // fens[i]: the position before moves[i]; one more at the end
};

// Any length: the position is reloaded from its board before its history fills up.
inline RandomGame PlayRandomGame(SoakRandom& random, int plies) {
  buildTables();
  RandomGame game;
  auto position = std::make_unique<Position>();
  game.fens.push_back(fenOf(*position));
  for (int i = 0; i < plies; ++i) {
    if (position->historyCount + 1 >= static_cast<u32>(MaxHistory)) position->loadFen(game.fens.back());
    Move legal[MaxMoveEntries];
    const int count = generateLegalMoves(*position, legal);
    if (count == 0) break;
    const Move move = legal[random.Below(count)];
    position->makeMove(move);
    game.moves.push_back(moveToText(move));
    game.fens.push_back(fenOf(*position));
  }
  return game;
}

// A random legal game of exactly this many plies: the first seed whose game lasts that long.
inline RandomGame RandomGameOfLength(int plies) {
  for (u64 seed = 1;; ++seed) {
    SoakRandom random(seed);
    RandomGame game = PlayRandomGame(random, plies);
    if (static_cast<int>(game.moves.size()) == plies) return game;
  }
}

inline std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return text;
}

// A move list of at least this many bytes: two knights going out and back, so that every move
// is legal and the start position comes back at the end.
inline std::string KnightShuffle(std::size_t bytes) {
  static const char* const cycle[] = {"b0c2", "b9c7", "c2b0", "c7b9"};
  std::string moves;
  for (int i = 0; moves.size() < bytes || i % 4 != 0; ++i) moves += std::string(" ") + cycle[i % 4];
  return moves;
}

inline std::string PositionLine(SoakRandom& random) {
  const int form = random.Below(100);
  if (form < 4) return random.Pick(std::vector<std::string>{"position", "position fen", "position startpos moves"});
  if (form < 6) return "position fen " + GarbageLine(random);
  if (form < 8) return "position startpos moves" + KnightShuffle(100 * 1024);
  const RandomGame game = PlayRandomGame(random, random.Percent(20) ? random.Between(60, 200) : random.Between(0, 40));
  std::vector<std::string> moves = game.moves;
  if (random.Percent(15) && !moves.empty()) {
    // An illegal move, a move off the board or a word of the wrong length in the list.
    const std::string slip =
        random.Pick(std::vector<std::string>{"a0a0", "e0e5", "h2e2", "j0a1", "a0a:", "h2e", "h2e2x", "I0I1"});
    moves.insert(moves.begin() + random.Below(static_cast<int>(moves.size())), slip);
  }
  const std::size_t from = static_cast<std::size_t>(random.Below(static_cast<int>(game.moves.size()) + 1));
  std::string line;
  if (random.Percent(50)) {
    line = "position startpos";
    if (!moves.empty()) line += " moves " + Join(moves);
  } else {
    std::string fen = game.fens[from];
    if (random.Percent(10))
      fen[static_cast<std::size_t>(random.Below(static_cast<int>(fen.size())))] = "kKrR1/x9"[random.Below(8)];
    const std::vector<std::string> rest(moves.begin() + static_cast<long>(std::min(from, moves.size())), moves.end());
    line = "position fen " + fen;
    if (!rest.empty()) line += " moves " + Join(rest);
  }
  return random.Percent(5) ? Upper(line) : line;
}

// Banned moves: some of the legal moves of the position, all of them, or malformed words.
inline std::string BanMovesLine(SoakRandom& random, Position& position) {
  Move legal[MaxMoveEntries];
  const int count = generateLegalMoves(position, legal);
  std::vector<std::string> words;
  const int form = random.Below(100);
  if (form < 10) return "banmoves";
  if (form < 15) return "banmoves" + KnightShuffle(100 * 1024);
  for (int i = 0; i < count; ++i) {
    if (form < 35 || random.Percent(20)) words.push_back(moveToText(legal[i]));  // every legal move, or a few
  }
  if (random.Percent(20)) words.push_back(random.Pick(std::vector<std::string>{"j0a1", "a0a0", "h2e2x", "zz"}));
  return "banmoves " + Join(words);
}

// One setoption line; hashBig says that the table is of gigabytes, where a new game would clear
// them all at memory speed (that case runs in the end-to-end tests of the largest table instead).
inline std::string SetOptionLine(SoakRandom& random, const std::string& bookPath, bool hashBig) {
  const std::vector<std::string> flags = {"on", "off", "true", "false", "", "maybe"};
  const std::vector<std::string> levels = {"none", "small", "medium", "large", "huge", ""};
  if (hashBig && random.Percent(60))
    return "setoption hashsize " + random.Pick(std::vector<std::string>{"0", "16", "1"});
  switch (random.Below(13)) {
    case 0:
      return "setoption usemillisec " + random.Pick(flags);
    case 1:
      // Batch mode reads no input during a search; it is switched off again most of the time.
      return random.Percent(25) ? "setoption batch on" : "setoption batch off";
    case 2:
      return "setoption " + random.Pick(std::vector<std::string>{"debug", "ponder", "useegtb", "promotion"}) + " " +
             random.Pick(flags);
    case 3:
      return "setoption usebook " + random.Pick(flags);
    case 4:
      return "setoption bookfiles " +
             random.Pick(std::vector<std::string>{bookPath, bookPath, "/nonexistent/zem.DAT", "/tmp", ";;", "/dev/zero",
                                                  "relative.dat; " + bookPath, std::string(100 * 1024, 'p')});
    case 5:
      return "setoption hashsize " + random.Pick(std::vector<std::string>{"0", "1", "16", "17", "64", "1048576",
                                                                          "2147483647", "-1", "abc", ""});
    case 6:
      return "setoption idle " + random.Pick(levels);
    case 7:
      return "setoption pruning " + random.Pick(levels);
    case 8:
      return hashBig ? "setoption hashsize 16" : "setoption newgame";
    case 9:
      return "setoption " + random.Pick(std::vector<std::string>{"knowledge", "selectivity", "randomness"}) + " " +
             random.Pick(levels);
    case 10:
      return "setoption " + random.Pick(std::vector<std::string>{"style risky", "style", "threads 4", "evalapi x.so",
                                                                 "egtbpaths /a;/b", "drawmoves 100", "repetition on"});
    case 11:
      return random.Pick(
          std::vector<std::string>{"setoption", "setoption name hashsize value 64", "SETOPTION USEBOOK ON"});
    default:
      return hashBig ? "setoption hashsize 0" : "setoption newgame extra words";
  }
}

// A go form and how it ends: by itself (depth, clock), or only through "stop" (infinite), or
// through "ponderhit" or "stop" (a pondering clock search).
enum class GoEnd { Itself, NeedsStop, NeedsPonderhitOrStop };

struct GoChoice {
  std::string line;
  GoEnd end = GoEnd::Itself;
};

inline GoChoice GoLine(SoakRandom& random, bool batch, bool useMillisec) {
  // Tiny budgets: milliseconds, or mostly 0 when the times are read as seconds.
  auto clock = [&](int high) {
    return std::to_string(useMillisec ? random.Between(1, high) : random.Percent(80) ? 0 : 1);
  };
  const std::string prefix = random.Pick(std::vector<std::string>{"", "", "", "ponder ", "draw "});
  const bool ponder = prefix == "ponder ";
  // Batch mode reads nothing during a search, so only forms that end by themselves are sent.
  const int form = batch ? random.Below(3) : random.Below(6);
  switch (form) {
    case 0:
      return {"go " + prefix + "depth " + std::to_string(random.Between(-2, 4)), GoEnd::Itself};
    case 1:
      return {"go " + std::string(ponder ? "" : prefix) + "time " + clock(300) + " increment " + clock(50),
              GoEnd::Itself};
    case 2:
      return {"go " + std::string(ponder ? "" : prefix) + "time " + clock(300) + " movestogo " +
                  std::to_string(random.Between(0, 30)) + " opptime " + clock(300) + " oppmovestogo 10",
              GoEnd::Itself};
    case 3:
      return {"go " + prefix + "infinite", GoEnd::NeedsStop};
    case 4:
      return {"go ponder time " + clock(200) + (random.Percent(50) ? " increment " + clock(20) : ""),
              GoEnd::NeedsPonderhitOrStop};
    default:
      return {"go " + std::string(ponder ? "" : prefix) + "time " + clock(200), GoEnd::Itself};
  }
}

// Lines the engine must ignore without a reply.
inline std::string IgnoredLine(SoakRandom& random) {
  return random.Pick(std::vector<std::string>{"ucci", "id name Other", "info depth 3 score 5 pv h2e2", "bestmove h2e2",
                                              "nobestmove", "readyok", "ucciok", "bye", "probe", "pophash",
                                              "go nodes 1000", "go", "go draw ponder depth 8", "ponderhit",
                                              "ponderhit draw", "  \t  "});
}

}  // namespace zem::soak
