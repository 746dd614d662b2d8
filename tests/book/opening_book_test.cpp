/*
 * Checks that a position's moves are found in a book file, offered with their weights as info
 * lines, and chosen by weight. Apart from one test that fills a BookLookup by hand, the tests
 * write records to a temporary file and look a position up in it, either through probe(), which
 * gives the chosen move and the printed lines, or through lookupBookMoves(), which shows the moves
 * before the choice. Generators start from a fixed seed, so a failure repeats. A TempDir must
 * outlive the lookups in its files.
 */
#include "book/opening_book.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "board/isaac.h"
#include "board/position.h"
#include "book/book_record.h"
#include "tests/book/book_fixtures.h"
#include "tests/book/temp_dir.h"

namespace zem {
namespace {

using testing::isLegalIn;
using testing::positionAfter;
using testing::recordBytes;

struct Probe {
  Move move = NoMove;
  std::vector<std::string> lines;
};

Probe probe(const Position& position, const std::string& path, RandomPair& random) {
  Probe result;
  // The callback is handed a view, so emplace_back makes a string of its own that outlives the
  // call.
  result.move = probeBook(position, path, random, [&](std::string_view line) { result.lines.emplace_back(line); });
  return result;
}

// Seeds a new generator on every call, so two probes of the same file make the same choice. A test
// that needs a series of different draws must pass its own generator to the overload above.
Probe probe(const Position& position, const std::string& path) {
  RandomPair random;
  random.seedZero();
  return probe(position, path, random);
}

// The move is not checked against the position, so a test can also store one that cannot be played
// there, as the long run does with e0e2.
BookRecord recordFor(const Position& position, const char* move, u16 weight) {
  return {position.key, textToMove(move), weight};
}

TEST(ProbeBook, FindsTheMovesOfThePositionAndPrintsEach) {
  testing::TempDir dir;
  const auto start = positionAfter("", {});
  const auto other = positionAfter("", {"h2e2"});
  // The zero weight of b0c2 makes h2e2 the certain choice whatever the generator draws, while both
  // moves must still be printed.
  std::vector<BookRecord> records = {recordFor(*start, "h2e2", 7), recordFor(*start, "b0c2", 0),
                                     recordFor(*other, "h9g7", 4)};
  // By key; the two moves of the start position keep their order.
  std::stable_sort(records.begin(), records.end(),
                   [](const BookRecord& a, const BookRecord& b) { return a.positionKey < b.positionKey; });
  const std::string path = dir.write("book.dat", recordBytes(records));
  const Probe found = probe(*start, path);
  EXPECT_EQ(found.move, textToMove("h2e2"));
  EXPECT_EQ(found.lines, (std::vector<std::string>{"info depth 0 score 7 pv h2e2", "info depth 0 score 0 pv b0c2"}));
  EXPECT_EQ(probe(*other, path).move, textToMove("h9g7"));
}

TEST(ProbeBook, LooksUpTheMirrorImageAndMirrorsTheMoveBack) {
  testing::TempDir dir;
  const auto position = positionAfter("", {"c3c4", "c6c5"});
  const auto mirror = positionAfter("", {"g3g4", "g6g5"});
  // If both keys were equal, the direct lookup would find the record and the mirror path would go
  // untested.
  ASSERT_NE(position->key, mirror->key);
  // b2e2 is the cannon from rank 10 file 4; mirrored back it is h2e2, the cannon from file 10.
  const std::string path = dir.write("mirror.dat", recordBytes({recordFor(*mirror, "b2e2", 3)}));
  const Probe found = probe(*position, path);
  // Files count from 3 for a to 11 for i, so mirroring turns file f into 14 - f: 4 becomes 10, and
  // the middle file 7 stays.
  EXPECT_EQ(found.move, squaresToMove(squareAt(10, 10), squareAt(10, 7)));
  EXPECT_EQ(found.lines, (std::vector<std::string>{"info depth 0 score 3 pv h2e2"}));
  const BookLookup lookup = lookupBookMoves(*position, path);
  EXPECT_TRUE(lookup.mirrored);
  // The position itself is not changed by the probe.
  EXPECT_EQ(position->key, positionAfter("", {"c3c4", "c6c5"})->key);
  // A move or mirroring left behind on the position could also show as a different history length.
  EXPECT_EQ(position->historyCount, 3u);
}

TEST(ProbeBook, MirrorIsNotTriedWhenThePositionItselfIsInTheBook) {
  testing::TempDir dir;
  const auto position = positionAfter("", {"c3c4", "c6c5"});
  const auto mirror = positionAfter("", {"g3g4", "g6g5"});
  const std::string path =
      dir.write("both.dat", recordBytes({recordFor(*position, "b0c2", 1), recordFor(*mirror, "b2e2", 9)}));
  // The mirror's record is the heavier one, 9 against 1, and must still not be offered: it is a
  // fallback, not a second source to merge.
  const BookLookup lookup = lookupBookMoves(*position, path);
  EXPECT_FALSE(lookup.mirrored);
  ASSERT_EQ(lookup.count, 1);
  EXPECT_EQ(lookup.moves[0].move, textToMove("b0c2"));
}

TEST(ProbeBook, SideToMoveIsPartOfTheKey) {
  testing::TempDir dir;
  const auto red = positionAfter("4k4/9/9/9/9/9/9/9/9/3K5 w", {});
  const auto black = positionAfter("4k4/9/9/9/9/9/9/9/9/3K5 b", {});
  // e9e8 is a move of the black king, playable in the black position. Were the two keys equal, the
  // probe would return it, so it is the key and not the legality check that keeps it out.
  const std::string path = dir.write("side.dat", recordBytes({recordFor(*red, "e9e8", 5)}));
  EXPECT_EQ(probe(*black, path).move, NoMove);
  EXPECT_TRUE(probe(*black, path).lines.empty());
}

TEST(ProbeBook, RecordsWhoseMovesCannotBePlayedAreSkippedSilently) {
  testing::TempDir dir;
  // The red rook on e1 shields its king from the black king: moving it aside is refused.
  const auto pinned = positionAfter("4k4/9/9/9/9/9/9/9/4R4/4K4 w", {});
  // All the records share one key and so form one run. The six unplayable ones weigh 10 against 2
  // for the last, so one that slipped through would add a line and would probably be chosen.
  const std::vector<BookRecord> records = {
      {pinned->key, textToMove("e2e3"), 10},                    // empty from square
      {pinned->key, textToMove("e9e8"), 10},                    // the opponent's king
      {pinned->key, textToMove("e1d1"), 10},                    // leaves the kings facing
      {pinned->key, squaresToMove(0, squareAt(10, 7)), 10},     // from square off the board
      {pinned->key, squaresToMove(squareAt(11, 7), 0xFF), 10},  // to square off the board
      {pinned->key, NoMove, 10},
      {pinned->key, textToMove("e1e5"), 2},
  };
  const std::string path = dir.write("skips.dat", recordBytes(records));
  const Probe found = probe(*pinned, path);
  EXPECT_EQ(found.move, textToMove("e1e5"));
  EXPECT_EQ(found.lines, (std::vector<std::string>{"info depth 0 score 2 pv e1e5"}));
}

TEST(ProbeBook, RunsAreFoundWholeAtTheStartMiddleAndEndOfTheFile) {
  const auto start = positionAfter("", {});
  const std::vector<std::string> moves = {"h2e2", "b2e2", "b0c2", "h0g2", "c3c4"};
  // The run of five starts at record 0, 40 or 80. Places 0 and 1 have 37 records after it; at
  // place 2 it ends the file.
  for (int place = 0; place < 3; ++place) {
    testing::TempDir dir;
    std::vector<BookRecord> records;
    // These keys ascend from 1000 below the run's key and reach at most 921 below it, so the file
    // stays sorted. A start key under 1000 would wrap around and break that.
    for (int i = 0; i < place * 40; ++i) records.push_back({start->key - 1000 + static_cast<u64>(i), 1, 1});
    for (const std::string& move : moves) records.push_back(recordFor(*start, move.c_str(), 1));
    for (int i = 0; place < 2 && i < 37; ++i) records.push_back({start->key + 1 + static_cast<u64>(i), 1, 1});
    const BookLookup lookup = lookupBookMoves(*start, dir.write("runs.dat", recordBytes(records)));
    // Stops here on a wrong count, because the loop below reads five entries.
    ASSERT_EQ(lookup.count, 5) << "place " << place;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(lookup.moves[i].move, textToMove(moves[i]));
  }
}

TEST(ProbeBook, ALongRunOffersOnlyItsFirst128PlayableRecords) {
  testing::TempDir dir;
  const auto start = positionAfter("", {});
  const std::vector<std::string> legal = {"h2e2", "b2e2", "b0c2", "h0g2", "c3c4", "g3g4", "a0a1", "i0i1"};
  std::vector<BookRecord> records;
  for (int i = 0; i < 200; ++i) {
    // Every fifth record names a move that cannot be played and does not take a slot.
    const char* move = i % 5 == 4 ? "e0e2" : legal[i % legal.size()].c_str();
    // The weight is the record's index plus one, so the score in an info line tells which record
    // it came from.
    records.push_back(recordFor(*start, move, static_cast<u16>(i + 1)));
  }
  const Probe found = probe(*start, dir.write("long.dat", recordBytes(records)));
  ASSERT_EQ(found.lines.size(), 128u);
  // 128 playable records are the first 160 of the file, four in every five.
  EXPECT_EQ(found.lines.front(), "info depth 0 score 1 pv h2e2");
  // Index 159 is unplayable (159 % 5 is 4), so the 128th playable record is index 158, with weight
  // 159. 158 % 8 is 6, which names a0a1.
  EXPECT_EQ(found.lines.back(), "info depth 0 score 159 pv " + legal[158 % legal.size()]);
  EXPECT_TRUE(isLegalIn(*start, found.move));
}

TEST(ChooseBookMove, WeightsOneAndThreeAreChosenAboutOneToThree) {
  testing::TempDir dir;
  const auto start = positionAfter("", {});
  const std::string path =
      dir.write("odds.dat", recordBytes({recordFor(*start, "b0c2", 1), recordFor(*start, "h2e2", 3)}));
  RandomPair random;
  // One generator serves all the probes; seeding it anew inside the loop would repeat a single
  // draw 4000 times. The bounds below lie 150 from the expected count, more than five standard
  // deviations.
  random.seedZero();
  int heavier = 0;
  constexpr int kProbes = 4000;
  for (int i = 0; i < kProbes; ++i) {
    const Move move = probe(*start, path, random).move;
    ASSERT_TRUE(move == textToMove("b0c2") || move == textToMove("h2e2"));
    heavier += move == textToMove("h2e2");
  }
  // Expected 3000 of 4000; the standard deviation is about 27.
  EXPECT_GT(heavier, 2850);
  EXPECT_LT(heavier, 3150);
}

TEST(ChooseBookMove, ZeroWeightsAreListedButNeverChosen) {
  BookLookup lookup;
  lookup.moves[0] = {textToMove("b0c2"), 0};
  lookup.moves[1] = {textToMove("h2e2"), 5};
  lookup.count = 2;
  RandomPair random;
  random.seedZero();
  // The weights add up to 5, all of it from h2e2, so b0c2 has no share in any draw.
  for (int i = 0; i < 200; ++i) EXPECT_EQ(chooseBookMove(lookup, random), textToMove("h2e2"));

  // With nothing to choose from, no value is drawn from the generator.
  lookup.moves[1].weight = 0;
  RandomPair untouched;
  untouched.seedZero();
  // Both copies hold the same state. A draw inside chooseBookMove would move this one ahead, and
  // the next values would then differ.
  RandomPair drawn = untouched;
  EXPECT_EQ(chooseBookMove(lookup, drawn), NoMove);
  EXPECT_EQ(drawn.next64(), untouched.next64());
}

TEST(ProbeBook, ZeroTotalWeightGivesNoMoveButKeepsTheInfoLines) {
  testing::TempDir dir;
  const auto start = positionAfter("", {});
  const std::string path =
      dir.write("zero.dat", recordBytes({recordFor(*start, "b0c2", 0), recordFor(*start, "h2e2", 0)}));
  const Probe found = probe(*start, path);
  EXPECT_EQ(found.move, NoMove);
  // The lines show that the records were found, which NoMove alone would not tell from a position
  // missing in the book.
  EXPECT_EQ(found.lines.size(), 2u);
}

// Damaged books: the probe answers no move or a legal one, and returns.
TEST(ProbeBook, DamagedFilesGiveNoMoveOrALegalMove) {
  testing::TempDir dir;
  const auto start = positionAfter("", {});
  // Two records of 16 bytes, h2e2 first: the cut at 15 bytes leaves no whole record, the cut at 16
  // + 9 leaves one.
  const std::string good = recordBytes({recordFor(*start, "h2e2", 2), recordFor(*start, "b0c2", 1)});

  RandomPair noise;
  noise.seedZero();
  std::string garbage;
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>(noise.next32());
  // Garbage records carrying the position's key, so that their moves are tried.
  std::vector<BookRecord> keyed;
  for (int i = 0; i < 300; ++i)
    keyed.push_back({start->key, static_cast<u16>(noise.next32()), static_cast<u16>(noise.next32())});
  std::vector<BookRecord> unsorted;
  for (int i = 0; i < 64; ++i) unsorted.push_back({noise.next64(), textToMove("h2e2"), 1});
  // Puts one matching record at index 17 among random keys. A search that relies on sorted keys
  // may or may not reach it, so the loop below accepts either outcome.
  unsorted.insert(unsorted.begin() + 17, recordFor(*start, "h2e2", 1));

  // Building this array writes the files, so they all exist before the first probe.
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"missing", dir.file("missing.dat")},
      {"directory", dir.file("")},
      {"empty", dir.write("empty.dat", "")},
      {"shorter than a record", dir.write("short.dat", good.substr(0, 15))},
      {"truncated mid-record", dir.write("truncated.dat", good.substr(0, 16 + 9))},
      {"all 0xFF", dir.write("ff.dat", std::string(16 * 100, '\xFF'))},
      {"all zero", dir.write("zero.dat", std::string(16 * 100, '\0'))},
      {"garbage", dir.write("garbage.dat", garbage)},
      {"garbage moves under the key", dir.write("keyed.dat", recordBytes(keyed))},
      {"unsorted", dir.write("unsorted.dat", recordBytes(unsorted))},
  };
  for (const auto& c : cases) {
    const Probe found = probe(*start, c.path);
    EXPECT_TRUE(found.move == NoMove || isLegalIn(*start, found.move)) << c.name;
    // rfind with start position 0 can match only at the beginning, which makes this a prefix test.
    for (const std::string& line : found.lines) EXPECT_EQ(line.rfind("info depth 0 score ", 0), 0u) << c.name;
  }
  // A book cut in the middle of its second record still offers its first.
  EXPECT_EQ(probe(*start, dir.file("truncated.dat")).move, textToMove("h2e2"));
}

}  // namespace
}  // namespace zem
