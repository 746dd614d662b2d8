// zemtool book: builds an opening book from game files and lists a book's moves for a position.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/position.h"
#include "board/tables.h"
#include "book/book_builder.h"
#include "book/book_file.h"
#include "book/game_reader.h"
#include "book/opening_book.h"
#include "tools/arguments.h"
#include "tools/subcommands.h"

namespace zem::tools {

namespace {

// Turns game files into a book file, or prints the moves a book holds for one position with their
// weights. RunBook builds the board tables and then hands the words after the action to RunBuild
// or RunDump. A build passes every input through one BookBuilder and writes the output only after
// the last input was read. A dump checks that the file opens, plays the position out on a
// heap-allocated Position and prints the moves found by weight. Wrong arguments end in Refuse with
// the usage text, failures while working print one line to stderr and return 1.
constexpr const char* BookUsage =
    "usage:\n"
    "  zemtool book build OUT.DAT INPUT... [--max-ply N] [--min-count N]\n"
    "  zemtool book dump FILE [FEN | startpos | fen FEN] [moves MOVE...]\n"
    "INPUT is a PGN file with ICCS moves (H2-E2) or a text file of move lines:\n"
    "  h2e2 h9g7 : h0g2            moves from the start position (':' marks a reply)\n"
    "  fen FEN moves h2e2 ...      moves from another position\n";

int Refuse(const std::string& problem) { return RefuseArguments("book", problem, BookUsage); }

int RunBuild(int argc, char** argv) {
  BookBuildOptions options;
  std::vector<std::string> paths;
  for (int i = 0; i < argc; ++i) {
    const bool maxPly = std::strcmp(argv[i], "--max-ply") == 0;
    const bool minCount = std::strcmp(argv[i], "--min-count") == 0;
    if (maxPly || minCount) {
      if (i + 1 == argc) return Refuse(MissingValue(argv[i]));
      // Both options share the code below through this reference; only the upper limit differs,
      // MaxHistory - 1 plies against a count of 65535. ReadNumber reports success with an empty
      // string.
      int& value = maxPly ? options.maxPly : options.minCount;
      if (std::string problem = ReadNumber(argv[i], argv[i + 1], 1, maxPly ? MaxHistory - 1 : 65535, value);
          !problem.empty()) {
        return Refuse(problem);
      }
      ++i;
    } else if (argv[i][0] == '-' && argv[i][1] == '-') {
      // Only a double dash marks an option, so a name such as -x.pgn counts as a path. The second
      // character is read only when the first is a dash, which keeps an empty word from being read
      // past its end.
      return Refuse(UnknownArgument(argv[i]));
    } else {
      paths.emplace_back(argv[i]);
    }
  }
  // Options may stand between the paths. What counts is the order of the paths alone: the first is
  // the output and the rest are inputs.
  if (paths.size() < 2) return Refuse("book build needs OUT.DAT and at least one INPUT");

  BookBuilder builder(options);
  std::string error;
  for (std::size_t i = 1; i < paths.size(); ++i) {
    // The first input that fails ends the build before writeBookFile runs, so no book is written
    // from part of the inputs.
    if (!builder.addFile(paths[i], &error)) {
      std::fprintf(stderr, "zemtool book build: %s\n", error.c_str());
      return 1;
    }
  }
  for (const std::string& warning : builder.warnings()) std::fprintf(stderr, "warning: %s\n", warning.c_str());
  const std::vector<BookRecord> records = builder.records();
  if (!writeBookFile(paths[0], records, &error)) {
    std::fprintf(stderr, "zemtool book build: %s\n", error.c_str());
    return 1;
  }
  std::printf("%d games, %lld moves, %zu records written to %s\n", builder.gamesRead(),
              static_cast<long long>(builder.movesCounted()), records.size(), paths[0].c_str());
  return 0;
}

// The position named by the words after the file: a bare FEN, "startpos" or "fen FEN", each
// optionally followed by "moves ...". False when a move is not legal.
bool SetUpPosition(int argc, char** argv, Position& position) {
  std::string line;
  // The shell has split a FEN at its spaces, so the words are joined again with single spaces
  // before parsing.
  for (int i = 0; i < argc; ++i) line += std::string(i > 0 ? " " : "") + argv[i];
  const std::string first = argc > 0 ? argv[0] : "";
  if (argc > 0 && first != "startpos" && first != "fen" && first != "position" && first != "moves")
    line = "fen " + line;
  // With no words the line is empty. If the parser finds no game, the position stays as it was
  // constructed; if it finds several, only the first is used.
  const std::vector<GameText> games = parseMoveLines(line);
  if (games.empty()) return true;
  position.loadFen(games[0].fen.empty() ? StartFen : std::string_view(games[0].fen));
  for (const GameMove& word : games[0].moves) {
    const Move move = validMoveFromText(position, word.text);
    // The test for NoMove comes first, so makeMove is not called without a move. After a refusal
    // the position keeps the moves made so far, and RunDump gives it up.
    if (move == NoMove || !position.makeMove(move)) {
      std::fprintf(stderr, "zemtool book dump: illegal move '%s'\n", word.text.c_str());
      return false;
    }
  }
  return true;
}

int RunDump(int argc, char** argv) {
  if (argc < 1) return Refuse("book dump needs a FILE");
  const std::string path = argv[0];
  const BookFile file(path);
  if (!file.isOpen()) {
    std::fprintf(stderr, "zemtool book dump: cannot open %s as a book file\n", path.c_str());
    return 1;
  }
  auto position = std::make_unique<Position>();
  if (!SetUpPosition(argc - 1, argv + 1, *position)) return 1;
  const BookLookup lookup = lookupBookMoves(*position, path);
  u64 total = 0;
  for (int i = 0; i < lookup.count; ++i) total += lookup.moves[i].weight;
  std::printf("%s: %lld records; %d book moves for this position%s\n", path.c_str(),
              static_cast<long long>(file.recordCount()), lookup.count,
              lookup.mirrored ? " (found for its mirror image)" : "");
  // Most played first; equal weights keep the order of the file.
  std::vector<BookMove> entries(lookup.moves.begin(), lookup.moves.begin() + lookup.count);
  std::stable_sort(entries.begin(), entries.end(),
                   [](const BookMove& a, const BookMove& b) { return a.weight > b.weight; });
  for (const BookMove& entry : entries) {
    // Weights of 30 and 10 make a total of 40 and shares of 75.0 and 25.0 percent. When all
    // weights are zero the share is 0.0 instead of a division by zero.
    const double share = total == 0 ? 0.0 : 100.0 * entry.weight / static_cast<double>(total);
    std::printf("%s weight %u (%.1f%%)\n", moveToText(entry.move).c_str(), entry.weight, share);
  }
  return 0;
}

}  // namespace

int RunBook(int argc, char** argv) {
  if (AsksForHelp(argc, argv)) return PrintHelp(BookUsage);
  if (!buildTables()) {
    std::fprintf(stderr, "zemtool book: cannot build the board tables\n");
    return 1;
  }
  if (argc >= 1 && std::strcmp(argv[0], "build") == 0) return RunBuild(argc - 1, argv + 1);
  if (argc >= 1 && std::strcmp(argv[0], "dump") == 0) return RunDump(argc - 1, argv + 1);
  return Refuse(argc == 0 ? std::string("give build or dump") : "unknown action \"" + std::string(argv[0]) + "\"");
}

}  // namespace zem::tools
