/*
 * Rebuilds the preset records from the opening text and compares them with the table built into
 * the program, then replays the lines to check their positions and moves. ParseOpeningLines turns
 * the text into move lists with a recommended reply, and BuildPresetRecords turns those into
 * records. The comparison goes index by index, so the order of the records matters as well as
 * their content.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "search/preset_builder.h"
#include "search_fixture.h"

namespace zem {
namespace {

using testing::M;

std::string OpeningText() {
  // Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
  // string.
  std::ifstream in(std::string(ZEM_SOURCE_DIR) + "/data/openings.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PresetTable, IsInStepWithTheOpeningLines) {
  testing::MakeEngine(10);
  std::vector<OpeningLine> lines;
  std::vector<PresetRecord> records;
  std::string error;
  ASSERT_TRUE(ParseOpeningLines(OpeningText(), lines, error)) << error;
  ASSERT_TRUE(BuildPresetRecords(lines, records, error)) << error;
  ASSERT_EQ(BuiltInPresetRecordCount(), 900);
  ASSERT_EQ(records.size(), 900u) << "regenerate with zemtool presets";
  const PresetRecord* built = BuiltInPresetRecords();
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(built[i].key, records[i].key) << i;
    EXPECT_EQ(built[i].move, records[i].move) << i;
    for (i32 w = 0; w < 4; ++w) EXPECT_EQ(built[i].lock[w], records[i].lock[w]) << i;
  }
  EXPECT_EQ(built[480].key, 0xC638FB77C71ABC81ull);
  // The mask keeps the last three hex digits of the key.
  EXPECT_EQ(built[480].key & 4095, 0xC81u);
  EXPECT_EQ(built[480].move, M("h9g7"));
  EXPECT_EQ(built[481].key, 0x224E5653475D5C47ull);
  EXPECT_EQ(built[481].key & 4095, 0xC47u);
  EXPECT_EQ(built[481].move, M("b9c7"));
}

TEST(PresetTable, LeavesOutTheSeededPositionsAndHoldsOnlyPlayableMoves) {
  auto engine = testing::MakeEngine(10);
  std::set<u64> seededKeys;
  // The empty entry stands for the start position itself, the others for the positions after one
  // cannon move.
  for (std::string_view first : {"", "b2e2", "h2e2", "b2d2", "h2f2", "b2f2", "h2d2"}) {
    engine->thread.position.loadFen(StartFen);
    if (!first.empty()) engine->thread.position.makeMove(M(first));
    seededKeys.insert(engine->thread.position.key);
  }
  std::vector<OpeningLine> lines;
  std::string error;
  ASSERT_TRUE(ParseOpeningLines(OpeningText(), lines, error));
  std::set<u64> keys;
  for (const OpeningLine& line : lines) {
    engine->thread.position.loadFen(StartFen);
    for (Move m : line.moves) ASSERT_TRUE(engine->thread.position.makeMove(m)) << line.lineNumber;
    EXPECT_EQ(seededKeys.count(engine->thread.position.key), 0u) << line.lineNumber;
    EXPECT_TRUE(keys.insert(engine->thread.position.key).second) << "listed twice: line " << line.lineNumber;
    // makeMove runs only if the move is valid, and its result then rejects one that is not legal.
    EXPECT_TRUE(engine->thread.position.isValidMove(line.recommended) &&
                engine->thread.position.makeMove(line.recommended))
        << line.lineNumber;
  }
}

TEST(PresetTable, ParserRejectsWordsThatAreNotMoves) {
  std::vector<OpeningLine> lines;
  std::string error;
  // The comment and the blank line yield nothing. The colon separates the moves from the
  // recommended one, and a line without it gets NoMove.
  EXPECT_TRUE(ParseOpeningLines("# comment\n\nh2e2 h9g7 : h0g2  # trailing\nc3c4\n", lines, error));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].moves.size(), 2u);
  EXPECT_EQ(lines[0].recommended, M("h0g2"));
  EXPECT_EQ(lines[1].recommended, NoMove);
  lines.clear();
  EXPECT_FALSE(ParseOpeningLines("h2e2 xx : h0g2\n", lines, error));
  EXPECT_NE(error.find("line 1"), std::string::npos);
}

}  // namespace
}  // namespace zem
