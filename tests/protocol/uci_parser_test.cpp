/*
 * Feeds single text lines to the UCI command parser and compares the filled command record with
 * expected values. Lines go through ParseUci, which hands back a fresh record, and lists of
 * strings go through Texts before they are compared. Most tests walk a table of cases and print
 * the input line on failure, so a broken row can be found without a debugger. Position lines have
 * no table of results: the UCCI parser's output for the same line is the expectation. Refusal
 * messages are compared word for word, so rewording one in the parser breaks these tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/uci_command.h"
#include "protocol/ucci_command.h"

namespace zem {
namespace {

// Each call starts from a default-constructed command, so nothing set by one line can leak into
// the next case.
UciCommand ParseUci(const char* line) {
  UciCommand command;
  ParseUciCommandLine(MxStringW::FromAscii(line), command);
  return command;
}

// Converting to UTF-8 std::string lets the lists be compared with plain literals. Order and
// duplicates are kept, so a comparison covers both.
std::vector<std::string> Texts(const std::vector<MxStringW>& list) {
  std::vector<std::string> texts;
  for (const MxStringW& text : list) texts.push_back(text.ToUtf8());
  return texts;
}

// The whole first word must match: "d" is Display but "dd" is None. Leading blanks are skipped and
// a tab ends a word as a blank does, so "  go\tdepth 3" is still Go. The UCCI words "ucci" and
// "banmoves" must give None here.
TEST(UciParser, FirstWordsGiveTheirCodesInAnyLetterCase) {
  const std::pair<const char*, UciCode> cases[] = {
      {"uci", UciCode::Uci},
      {"UCI", UciCode::Uci},
      {"debug on", UciCode::Debug},
      {"isready", UciCode::IsReady},
      {"IsReady", UciCode::IsReady},
      {"setoption name Hash value 32", UciCode::SetOption},
      {"register later", UciCode::Register},
      {"ucinewgame", UciCode::UciNewGame},
      {"UciNewGame", UciCode::UciNewGame},
      {"position startpos", UciCode::Position},
      {"go infinite", UciCode::Go},
      {"stop", UciCode::Stop},
      {"ponderhit", UciCode::PonderHit},
      {"quit", UciCode::Quit},
      {"d", UciCode::Display},
      {"eval", UciCode::Evaluate},
      {"ucci", UciCode::None},
      {"banmoves a0a1", UciCode::None},
      {"  go\tdepth 3", UciCode::Go},
      {"dd", UciCode::None},
  };
  for (const auto& [line, code] : cases) EXPECT_EQ(ParseUci(line).code, code) << line;
}

// Only the first word is reported; "world" must not appear in the message.
TEST(UciParser, AnUnknownCommandIsRefusedWithItsWord) {
  const UciCommand command = ParseUci("hello world");
  EXPECT_EQ(command.code, UciCode::None);
  EXPECT_EQ(Texts(command.refusals), std::vector<std::string>{"unknown command: hello"});
}

TEST(UciParser, SetOptionSplitsTheNameFromTheValue) {
  struct Case {
    const char* line;
    const char* name;
    // Tells a missing "value" word from one with nothing after it: both leave the value text
    // empty, but only the second sets this flag.
    bool hasValue;
    const char* value;
  };
  // Keywords match in any letter case while name and value keep theirs. Runs of blanks inside a
  // name shrink to one, so "Move   Overhead" becomes "Move Overhead". A value may hold blanks, as
  // the path does, and loses only those at its ends. The word "value" ends the name even when no
  // name came before it.
  const Case cases[] = {
      {"setoption name Hash value 64", "Hash", true, "64"},
      {"SETOPTION NAME MultiPV VALUE 3", "MultiPV", true, "3"},
      {"setoption name Clear Hash", "Clear Hash", false, ""},
      {"setoption name  Move   Overhead value 100", "Move Overhead", true, "100"},
      {"setoption name BookFile value /my books/open book.dat ", "BookFile", true, "/my books/open book.dat"},
      {"setoption name BookFile value", "BookFile", true, ""},
      {"setoption name value 3", "", true, "3"},
      // White space other than blanks and tabs is no separator but is trimmed from the ends.
      {"setoption name \fHash\v value 64", "Hash", true, "64"},
  };
  for (const Case& c : cases) {
    const UciCommand command = ParseUci(c.line);
    EXPECT_EQ(command.code, UciCode::SetOption) << c.line;
    EXPECT_EQ(command.optionName.ToUtf8(), c.name) << c.line;
    EXPECT_EQ(command.optionHasValue, c.hasValue) << c.line;
    EXPECT_EQ(command.optionValue.ToUtf8(), c.value) << c.line;
  }
  // Without the word "name" the command falls back to None instead of staying SetOption, and the
  // refusal gives the reason.
  const UciCommand noName = ParseUci("setoption hashsize 32");
  EXPECT_EQ(noName.code, UciCode::None);
  EXPECT_EQ(Texts(noName.refusals), std::vector<std::string>{"setoption: \"name\" must follow"});
}

// The lines include a malformed move (h2e2x) between good ones and a bare "position". What matters
// is that both parsers treat them alike, so a change to position handling in one must be made in
// the other.
TEST(UciParser, PositionFollowsTheUcciRules) {
  for (const char* line :
       {"position startpos moves h2e2 h9g7 h2e2x b0c2",
        "position fen rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1 moves h2e2",
        "position fen 4k4/9/9/9/9/9/9/9/9/4K4 w - - 0 1", "position"}) {
    UcciCommand ucci;
    ParseCommandLine(MxStringW::FromAscii(line), ucci);
    const UciCommand uci = ParseUci(line);
    EXPECT_EQ(uci.code, UciCode::Position) << line;
    EXPECT_EQ(uci.positionText.ToUtf8(), ucci.positionText.ToUtf8()) << line;
    EXPECT_EQ(Texts(uci.moveTexts), Texts(ucci.moveTexts)) << line;
  }
}

// The expected record of a go line, -1 for the numbers not given.
struct GoCase {
  const char* line;
  // The rows fill these by position, so reordering them would silently shift every expected
  // number. 64 bits are needed: the node count 10000000000 does not fit in 32. -1 can stand for
  // "not given" because a negative input is either raised to 0 or refused, as "wtime -1" giving 0
  // shows.
  i64 wtime, btime, winc, binc, movesToGo, moveTime, depth, nodes, mate, perft;
  bool infinite, ponder;
  std::vector<std::string> searchMoves;
  std::vector<std::string> refusals;
};

// A refused word does not end the line: "go depth -3 nodes 5" leaves depth at -1 and still sets
// nodes to 5. In "go depth nodes 7" the word after depth is not swallowed as its number, so nodes
// is read too. After searchmoves, a bad move is refused and skipped, and the list runs on until a
// keyword such as depth.
TEST(UciParser, GoLinesFillTheirFields) {
  const GoCase cases[] = {
      {"go depth 8", -1, -1, -1, -1, -1, -1, 8, -1, -1, -1, false, false, {}, {}},
      {"go wtime 60000 btime 50000 winc 500 binc 400 movestogo 20",
       60000,
       50000,
       500,
       400,
       20,
       -1,
       -1,
       -1,
       -1,
       -1,
       false,
       false,
       {},
       {}},
      {"go btime 1000 wtime 2000", 2000, 1000, -1, -1, -1, -1, -1, -1, -1, -1, false, false, {}, {}},
      {"go ponder wtime 1 btime 2", 1, 2, -1, -1, -1, -1, -1, -1, -1, -1, false, true, {}, {}},
      {"go movetime 1500", -1, -1, -1, -1, -1, 1500, -1, -1, -1, -1, false, false, {}, {}},
      {"go nodes 10000000000", -1, -1, -1, -1, -1, -1, -1, 10000000000, -1, -1, false, false, {}, {}},
      {"go mate 3", -1, -1, -1, -1, -1, -1, -1, -1, 3, -1, false, false, {}, {}},
      {"go perft 4", -1, -1, -1, -1, -1, -1, -1, -1, -1, 4, false, false, {}, {}},
      {"GO INFINITE", -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, true, false, {}, {}},
      {"go infinite searchmoves h2e2 b0c2", -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, true, false, {"h2e2", "b0c2"}, {}},
      {"go searchmoves h2e2 h2e2x b0c2 depth 5",
       -1,
       -1,
       -1,
       -1,
       -1,
       -1,
       5,
       -1,
       -1,
       -1,
       false,
       false,
       {"h2e2", "b0c2"},
       {"searchmoves: not a move: h2e2x"}},
      // A clock below zero counts as no time left; other numbers must not be negative.
      {"go wtime 1000 btime -10", 1000, 0, -1, -1, -1, -1, -1, -1, -1, -1, false, false, {}, {}},
      {"go wtime -1 btime -1 winc -5 binc -9223372036854775808 movetime -3",
       0,
       0,
       0,
       0,
       -1,
       0,
       -1,
       -1,
       -1,
       -1,
       false,
       false,
       {},
       {}},
      {"go wtime x", -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, false, false, {}, {"go: a number must follow: wtime"}},
      {"go nodes -5 movestogo -1",
       -1,
       -1,
       -1,
       -1,
       -1,
       -1,
       -1,
       -1,
       -1,
       -1,
       false,
       false,
       {},
       {"go: a number of 0 or more must follow: nodes", "go: a number of 0 or more must follow: movestogo"}},
      {"go depth x",
       -1,
       -1,
       -1,
       -1,
       -1,
       -1,
       -1,
       -1,
       -1,
       -1,
       false,
       false,
       {},
       {"go: a number of 0 or more must follow: depth"}},
      {"go depth -3 nodes 5",
       -1,
       -1,
       -1,
       -1,
       -1,
       -1,
       -1,
       5,
       -1,
       -1,
       false,
       false,
       {},
       {"go: a number of 0 or more must follow: depth"}},
      {"go depth",
       -1,
       -1,
       -1,
       -1,
       -1,
       -1,
       -1,
       -1,
       -1,
       -1,
       false,
       false,
       {},
       {"go: a number of 0 or more must follow: depth"}},
      {"go depth nodes 7",
       -1,
       -1,
       -1,
       -1,
       -1,
       -1,
       -1,
       7,
       -1,
       -1,
       false,
       false,
       {},
       {"go: a number of 0 or more must follow: depth"}},
      {"go time 1000 depth 2",
       -1,
       -1,
       -1,
       -1,
       -1,
       -1,
       2,
       -1,
       -1,
       -1,
       false,
       false,
       {},
       {"go: unknown word: time", "go: unknown word: 1000"}},
      {"go", -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, false, false, {}, {}},
  };
  for (const GoCase& c : cases) {
    const UciCommand command = ParseUci(c.line);
    // A wrong code makes the other fields meaningless, so this ends the whole test, while the
    // checks below report every differing field and go on.
    ASSERT_EQ(command.code, UciCode::Go) << c.line;
    const UciGoArgs& go = command.go;
    EXPECT_EQ(go.wtime, c.wtime) << c.line;
    EXPECT_EQ(go.btime, c.btime) << c.line;
    EXPECT_EQ(go.winc, c.winc) << c.line;
    EXPECT_EQ(go.binc, c.binc) << c.line;
    EXPECT_EQ(go.movesToGo, c.movesToGo) << c.line;
    EXPECT_EQ(go.moveTime, c.moveTime) << c.line;
    EXPECT_EQ(go.depth, c.depth) << c.line;
    EXPECT_EQ(go.nodes, c.nodes) << c.line;
    EXPECT_EQ(go.mate, c.mate) << c.line;
    EXPECT_EQ(go.perft, c.perft) << c.line;
    EXPECT_EQ(go.infinite, c.infinite) << c.line;
    EXPECT_EQ(go.ponder, c.ponder) << c.line;
    EXPECT_EQ(Texts(go.searchMoves), c.searchMoves) << c.line;
    // Rows with an empty list also check that a well-formed line draws no refusal.
    EXPECT_EQ(Texts(command.refusals), c.refusals) << c.line;
  }
}

}  // namespace
}  // namespace zem
