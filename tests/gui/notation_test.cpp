// Chinese move names: every piece kind of both sides, advance, retreat and traverse, and the
// names of like pieces that share a file.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "gui/game_line.h"
#include "gui/notation.h"

namespace zem::gui {
namespace {

struct NameCase {
  const char* fen;
  const char* move;
  const char* name;
};

const std::string Start(StartFen);
const std::string AfterCentralCannon = "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C4/9/RNBAKABNR b - - 0 1";

const NameCase NameCases[] = {
    // Red from the start: files from red's right in Chinese numerals.
    {Start.c_str(), "h2e2", "炮二平五"},
    {Start.c_str(), "b2b9", "炮八进七"},
    {Start.c_str(), "h0g2", "马二进三"},
    {Start.c_str(), "b0a2", "马八进九"},
    {Start.c_str(), "i0i1", "车一进一"},
    {Start.c_str(), "c3c4", "兵七进一"},
    {Start.c_str(), "e0e1", "帅五进一"},
    {Start.c_str(), "f0e1", "仕四进五"},
    {Start.c_str(), "g0e2", "相三进五"},
    {Start.c_str(), "c0a2", "相七进九"},
    // Black: files from black's right in full-width digits, forward towards red.
    {AfterCentralCannon.c_str(), "h7e7", "炮８平５"},
    {AfterCentralCannon.c_str(), "h9g7", "马８进７"},
    {AfterCentralCannon.c_str(), "a9a8", "车１进１"},
    {AfterCentralCannon.c_str(), "c6c5", "卒３进１"},
    {AfterCentralCannon.c_str(), "e9e8", "将５进１"},
    {AfterCentralCannon.c_str(), "d9e8", "士４进５"},
    {AfterCentralCannon.c_str(), "c9e7", "象３进５"},
    // Retreats and traverses.
    {"3k5/9/9/9/9/9/9/9/8R/4K4 w - - 0 1", "i1i0", "车一退一"},
    {"3k5/9/9/9/9/9/9/9/9/4K4 w - - 0 1", "e0d0", "帅五平六"},
    {"4k4/9/9/9/9/9/9/r8/9/3K5 b - - 0 1", "a2a5", "车１退３"},
    {"3k5/9/4b4/9/9/9/9/9/9/4K4 b - - 0 1", "e7c9", "象５退３"},
    {"3k5/4a4/9/9/9/9/9/9/9/4K4 b - - 0 1", "e8f9", "士５退６"},
    {"3k5/9/9/9/4n4/9/9/9/9/4K4 b - - 0 1", "e5f7", "马５退６"},
    // Two advisors on one file need no place: one only advances, the other only retreats.
    {"3k5/9/9/9/9/9/9/3A5/9/3AK4 w - - 0 1", "d2e1", "仕六退五"},
    {"3k5/9/9/9/9/9/9/3A5/9/3AK4 w - - 0 1", "d0e1", "仕六进五"},
    // Like pieces on one file: front and rear along the mover's forward direction.
    {"4k4/9/9/9/9/9/4R4/9/4R4/3K5 w - - 0 1", "e3e5", "前车进二"},
    {"4k4/9/9/9/9/9/4R4/9/4R4/3K5 w - - 0 1", "e1d1", "后车平六"},
    {"3k5/9/4c4/9/4c4/9/9/9/9/4K4 b - - 0 1", "e5d5", "前炮平４"},
    {"3k5/9/4c4/9/4c4/9/9/9/9/4K4 b - - 0 1", "e7e6", "后炮进１"},
    {"3k5/9/9/9/9/9/4N4/9/4N4/3K5 w - - 0 1", "e3d5", "前马进六"},
    {"3k5/9/9/9/9/9/4N4/9/4N4/3K5 w - - 0 1", "e1f3", "后马进四"},
    {"4k4/9/9/9/9/4p4/4p4/9/9/3K5 b - - 0 1", "e3d3", "前卒平４"},
    {"4k4/9/9/9/9/4p4/4p4/9/9/3K5 b - - 0 1", "e4d4", "后卒平４"},
    // Three pawns on a file: front, middle, rear.
    {"3k5/9/4P4/4P4/4P4/9/9/9/9/3K5 w - - 0 1", "e7e8", "前兵进一"},
    {"3k5/9/4P4/4P4/4P4/9/9/9/9/3K5 w - - 0 1", "e6d6", "中兵平六"},
    {"3k5/9/4P4/4P4/4P4/9/9/9/9/3K5 w - - 0 1", "e5f5", "后兵平四"},
    // Pawns doubled on two files: the file takes the piece's place.
    {"3k5/9/3PP4/3PP4/9/9/9/9/9/4K4 w - - 0 1", "e7e8", "前五进一"},
    {"3k5/9/3PP4/3PP4/9/9/9/9/9/4K4 w - - 0 1", "d6c6", "后六平七"},
    {"3k5/9/9/9/9/3pp4/3pp4/9/9/4K4 b - - 0 1", "d3c3", "前４平３"},
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.fen << " " << c.move << " " << c.name; }

class ChineseNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ChineseNameTest, NamesTheMoveAsPlayersWriteIt) {
  const NameCase& c = GetParam();
  EXPECT_EQ(ChineseMoveName(c.fen, c.move), c.name) << c.fen << " " << c.move;
}

// Named by the case's place and move, so that a failure says which one without a byte dump.
INSTANTIATE_TEST_SUITE_P(Moves, ChineseNameTest, ::testing::ValuesIn(NameCases),
                         [](const ::testing::TestParamInfo<NameCase>& testCase) {
                           return std::to_string(testCase.index) + "_" + testCase.param.move;
                         });

TEST(ChineseNameTest, NoNameForAMoveOfNoPieceOfTheMover) {
  EXPECT_EQ(ChineseMoveName(StartFen, "e4e5"), "");  // an empty point
  EXPECT_EQ(ChineseMoveName(StartFen, "h7e7"), "");  // black's piece, red to move
}

// The half-turn of a position: the board turned round, the colours swapped, black to move.
std::string HalfTurn(const std::string& fen) {
  const std::string board = fen.substr(0, fen.find(' '));
  std::string turned(board.rbegin(), board.rend());
  for (char& c : turned)
    c = std::isupper(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : char(std::toupper(c));
  return turned + " b - - 0 1";
}

std::string HalfTurnMove(const std::string& move) {
  std::string out = move;
  for (int k = 0; k < 2; ++k) {
    out[2 * k] = char('a' + ('i' - move[2 * k]));
    out[2 * k + 1] = char('0' + ('9' - move[2 * k + 1]));
  }
  return out;
}

// Red's name written as black writes it: digits for numerals, black's names for four pieces.
std::string AsBlack(std::string name) {
  const std::pair<const char*, const char*> words[] = {
      {"一", "１"}, {"二", "２"}, {"三", "３"}, {"四", "４"}, {"五", "５"}, {"六", "６"}, {"七", "７"},
      {"八", "８"}, {"九", "９"}, {"兵", "卒"}, {"帅", "将"}, {"仕", "士"}, {"相", "象"}};
  for (const auto& [red, black] : words) {
    for (std::size_t at; (at = name.find(red)) != std::string::npos;) name.replace(at, std::string(red).size(), black);
  }
  return name;
}

// Colour flip: every legal red move and its half-turn black twin get the same name, each side
// in its own numerals and piece names.
TEST(ChineseNameTest, BlackNamesAreTheHalfTurnOfRedNames) {
  const std::string positions[] = {
      Start,
      "r1bakab1r/9/1cn3nc1/p1p1p1p1p/9/2P6/P3P1P1P/1C2C1N2/9/RNBAKAB1R w - - 0 1",
      "3k5/9/3PP4/3PP4/9/9/9/9/9/4K4 w - - 0 1",
      "4k4/9/9/9/9/9/4R4/9/4R4/3K5 w - - 0 1",
      "3k5/9/4P4/4P4/4P4/9/9/9/9/3K5 w - - 0 1",
      "3k5/9/9/9/9/9/9/3A5/9/3AK4 w - - 0 1",
  };
  int compared = 0;
  for (const std::string& fen : positions) {
    for (const std::string& move : LegalMoves(fen)) {
      const std::string red = ChineseMoveName(fen, move);
      const std::string black = ChineseMoveName(HalfTurn(fen), HalfTurnMove(move));
      ASSERT_FALSE(red.empty()) << fen << " " << move;
      EXPECT_EQ(AsBlack(red), black) << fen << " " << move;
      ++compared;
    }
  }
  EXPECT_GT(compared, 100);
}

}  // namespace
}  // namespace zem::gui

namespace zem::gui {
namespace {

struct ScriptCase {
  const char* fen;
  const char* move;
  const char* traditional;
  const char* wxf;
};

const ScriptCase ScriptCases[] = {
    {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1", "h2e2", "炮二平五", "C2=5"},
    {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1", "h0g2", "傌二進三", "H2+3"},
    {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C4/9/RNBAKABNR b - - 0 1", "h9g7", "馬８進７", "H8+7"},
    {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C4/9/RNBAKABNR b - - 0 1", "h7e7", "砲８平５", "C8=5"},
    {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C4/9/RNBAKABNR b - - 0 1", "c9e7", "象３進５", "E3+5"},
    {"3k5/9/9/9/9/9/9/9/8R/4K4 w - - 0 1", "i1i0", "俥一退一", "R1-1"},
    {"4k4/9/9/9/9/9/4R4/9/4R4/3K5 w - - 0 1", "e3e5", "前俥進二", "R++2"},
    {"4k4/9/9/9/9/9/4R4/9/4R4/3K5 w - - 0 1", "e1d1", "後俥平六", "R-=6"},
    {"3k5/9/9/9/9/9/9/9/9/4K4 w - - 0 1", "e0f0", "帥五平四", "K5=4"},
};

TEST(MoveNames, TraditionalAndWxfNamesAndEveryFormReadsBack) {
  for (const ScriptCase& c : ScriptCases) {
    Position position;
    position.loadFen(c.fen);
    const Move move = textToMove(c.move);
    EXPECT_EQ(ChineseMoveName(position, move, Script::Traditional), c.traditional) << c.move;
    EXPECT_EQ(WxfMoveName(position, move), c.wxf) << c.move;
    for (const std::string& word :
         {std::string(c.traditional), std::string(c.wxf), ChineseMoveName(position, move), std::string(c.move)}) {
      EXPECT_EQ(ReadMoveName(position, word), move) << word;
    }
  }
  Position start;
  start.loadFen(StartFen);
  EXPECT_EQ(ReadMoveName(start, "炮二平九"), 0) << "no such move";
  EXPECT_EQ(ReadMoveName(start, "h2h9x"), 0);
}

}  // namespace
}  // namespace zem::gui
