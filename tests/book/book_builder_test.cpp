/*
 * Counts the moves of games given as move lines or PGN and turns the counts into book records. A
 * parser yields games with their moves and line numbers, addGames replays them and collects
 * warnings under the source name it is given, and records() returns the sorted result. Most
 * expectations are maps from position key and move text to weight, with the keys computed by
 * replaying the same moves through positionAfter.
 */
#include "book/book_builder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "book/book_record.h"
#include "book/game_reader.h"
#include "tests/book/book_fixtures.h"
#include "tests/book/temp_dir.h"

namespace zem {
namespace {

using testing::positionAfter;

// Weight of each (position, move) that the records hold, keyed by position key and move text.
std::map<std::pair<u64, std::string>, u16> weights(const std::vector<BookRecord>& records) {
  // If a position and move occurred twice, the later weight would replace the earlier one here;
  // the strict order checked in RecordsAreSortedWithEqualKeysAdjacent is what shows up such
  // repeats.
  std::map<std::pair<u64, std::string>, u16> result;
  for (const BookRecord& record : records) result[{record.positionKey, moveToText(record.move)}] = record.weight;
  return result;
}

// The moves must be legal from the start position: positionAfter returns null otherwise, and the
// result is dereferenced unchecked.
u64 keyAfter(const std::vector<std::string>& moves) { return positionAfter("", moves)->key; }

// The comment line and the lone colon are not moves, which leaves 2 + 3 + 1 = 6 moves in three
// games.
const char* const kMoveLines =
    "# three games\n"
    "h2e2 h9g7\n"
    "h2e2 b9c7 : h0g2\n"
    "b2e2\n";

// The same games with upper-case dashed moves, move numbers and results. A new tag after a result
// opens the next game, with or without a blank line before its moves.
const char* const kSameGamesAsPgn =
    "[Game \"Chinese Chess\"]\n[Format \"ICCS\"]\n\n1. H2-E2 H9-G7 1-0\n\n"
    "[Format \"ICCS\"]\n1. H2-E2 B9-C7 2. H0-G2 0-1\n\n"
    "[Format \"ICCS\"]\n1. B2-E2 *\n";

TEST(BookBuilder, WeightsCountHowOftenEachMoveWasPlayed) {
  for (const bool pgn : {false, true}) {
    BookBuilder builder({});
    builder.addGames(pgn ? parsePgn(kSameGamesAsPgn) : parseMoveLines(kMoveLines), "games");
    EXPECT_TRUE(builder.warnings().empty());
    EXPECT_EQ(builder.gamesRead(), 3);
    EXPECT_EQ(builder.movesCounted(), 6);
    // Six moves give five records because h2e2 opens two games. b2e2 is its mirror image but is
    // counted apart.
    const auto expected = std::map<std::pair<u64, std::string>, u16>{
        {{keyAfter({}), "h2e2"}, 2},
        {{keyAfter({}), "b2e2"}, 1},
        {{keyAfter({"h2e2"}), "h9g7"}, 1},
        {{keyAfter({"h2e2"}), "b9c7"}, 1},
        {{keyAfter({"h2e2", "b9c7"}), "h0g2"}, 1},
    };
    EXPECT_EQ(weights(builder.records()), expected) << (pgn ? "pgn" : "move lines");
  }
}

TEST(BookBuilder, RecordsAreSortedWithEqualKeysAdjacent) {
  BookBuilder builder({});
  builder.addGames(parseMoveLines("h2e2 h9g7 h0g2\nb2e2 b9c7\nh2e2 b9c7\nc3c4\n"), "games");
  const std::vector<BookRecord> records = builder.records();
  ASSERT_FALSE(records.empty());
  for (std::size_t i = 1; i < records.size(); ++i) {
    EXPECT_LE(records[i - 1].positionKey, records[i].positionKey);
    if (records[i - 1].positionKey == records[i].positionKey) {
      // Strictly less, since a move may have only one record in a position. The start position has
      // three moves here and the one after h2e2 has two, so this branch does run.
      EXPECT_LT(records[i - 1].move, records[i].move);
    }
  }
}

TEST(BookBuilder, GamesMayStartFromAFen) {
  BookBuilder builder({});
  builder.addGames(parseMoveLines("fen 4k4/9/9/9/9/9/9/9/4R4/4K4 w - - 0 1 moves e1e5 e9d9\n"), "games");
  // This FEN omits the counters that the game line carries, and the keys still have to agree.
  const auto rook = positionAfter("4k4/9/9/9/9/9/9/9/4R4/4K4 w", {});
  const auto expected = std::map<std::pair<u64, std::string>, u16>{
      {{rook->key, "e1e5"}, 1},
      {{positionAfter("4k4/9/9/9/9/9/9/9/4R4/4K4 w", {"e1e5"})->key, "e9d9"}, 1},
  };
  EXPECT_EQ(weights(builder.records()), expected);
}

// Weights are 16 bits wide. A plain count of 70000 would wrap to 4464 and make the commonest move
// look rare.
TEST(BookBuilder, WeightsSaturateAt65535) {
  std::vector<GameText> games(70000, GameText{"", 1, {{"h2e2", 1}}});
  BookBuilder builder({});
  builder.addGames(games, "many");
  const std::vector<BookRecord> records = builder.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].weight, 65535);
}

TEST(BookBuilder, MaxPlyAndMinCountLimitTheBook) {
  const char* const lines = "h2e2 h9g7 h0g2\nh2e2 h9g7\nb2e2 b9c7\n";
  // With maxPly 1 only the first move of each game counts, so the replies vanish.
  BookBuilder shallow({.maxPly = 1, .minCount = 1});
  shallow.addGames(parseMoveLines(lines), "games");
  EXPECT_EQ(weights(shallow.records()),
            (std::map<std::pair<u64, std::string>, u16>{{{keyAfter({}), "h2e2"}, 2}, {{keyAfter({}), "b2e2"}, 1}}));
  // maxPly 0 does not cut the games short: h9g7, the second ply, is kept. The moves played once
  // fall below minCount.
  BookBuilder common({.maxPly = 0, .minCount = 2});
  common.addGames(parseMoveLines(lines), "games");
  EXPECT_EQ(weights(common.records()), (std::map<std::pair<u64, std::string>, u16>{{{keyAfter({}), "h2e2"}, 2},
                                                                                   {{keyAfter({"h2e2"}), "h9g7"}, 2}}));
}

// h2h9 fails because the cannon has already left h2. In the second case that cannon stands on e2,
// and e3 holds Red's own pawn. A move number is not skipped in move lines, so "1." is reported as
// a move.
TEST(BookBuilder, AnIllegalMoveEndsItsGameWithAWarningNamingFileAndLine) {
  const struct {
    const char* lines;
    const char* warning;
  } cases[] = {
      {"\nh2e2 h9g7 h2h9 h0g2\n", "games.txt:2: illegal move 'h2h9' in the game starting on line 2"},
      {"h2e2 h9g7 e2e3\n", "games.txt:1: illegal move 'e2e3'"},       // e2 is empty after h2e2
      {"h2e2 h9g7 e0e1 e1e1\n", "games.txt:1: illegal move 'e1e1'"},  // to its own square
      {"h2e2 h9g7 z0z1\n", "games.txt:1: illegal move 'z0z1'"},
      {"h2e2 h9g7 1.\n", "games.txt:1: illegal move '1.'"},
  };
  for (const auto& c : cases) {
    BookBuilder builder({});
    builder.addGames(parseMoveLines(c.lines), "games.txt");
    ASSERT_EQ(builder.warnings().size(), 1u) << c.lines;
    // rfind with position 0 matches only at the start, so each case can give just the beginning of
    // the warning.
    EXPECT_EQ(builder.warnings()[0].rfind(c.warning, 0), 0u) << builder.warnings()[0];
    // The moves before the illegal one are counted, none after it.
    const auto found = weights(builder.records());
    EXPECT_EQ(found.count({keyAfter({"h2e2"}), "h9g7"}), 1u) << c.lines;
    EXPECT_EQ(found.count({keyAfter({"h2e2", "h9g7"}), "h0g2"}), 0u) << c.lines;
  }
}

// The rook on e1 stands between the two kings. Moving it aside would leave them facing each other
// on the open file, so the game ends before any move is counted.
TEST(BookBuilder, AMoveIntoSelfCheckIsIllegal) {
  BookBuilder builder({});
  builder.addGames(parseMoveLines("fen 4k4/9/9/9/9/9/9/9/4R4/4K4 w moves e1d1\n"), "pinned.txt");
  ASSERT_EQ(builder.warnings().size(), 1u);
  EXPECT_TRUE(builder.records().empty());
}

TEST(BookBuilder, PgnWarningsNameTheLineOfTheMove) {
  BookBuilder builder({});
  builder.addGames(parsePgn("[Format \"ICCS\"]\n1. H2-E2 H9-G7\n2. H2-H9 H0-G2 1-0\n"), "games.pgn");
  ASSERT_EQ(builder.warnings().size(), 1u);
  EXPECT_EQ(builder.warnings()[0].rfind("games.pgn:3: illegal move 'H2-H9'", 0), 0u) << builder.warnings()[0];
}

TEST(BookBuilder, ReadsFilesOfEitherKind) {
  testing::TempDir dir;
  BookBuilder builder({});
  std::string error;
  EXPECT_TRUE(builder.addFile(dir.write("games.txt", kMoveLines), &error)) << error;
  EXPECT_TRUE(builder.addFile(dir.write("games.pgn", kSameGamesAsPgn), &error)) << error;
  EXPECT_FALSE(builder.addFile(dir.file("missing.pgn"), &error));
  EXPECT_NE(error.find("missing.pgn"), std::string::npos);
  // Both files hold h2e2 twice, and counts add up across files. The failed read before this must
  // not lose them.
  EXPECT_EQ((weights(builder.records())[{keyAfter({}), "h2e2"}]), 4);
}

}  // namespace
}  // namespace zem
