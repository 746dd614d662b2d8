/*
 * Checks how a line of UCCI text becomes a UcciCommand: which code it gets, which fields are
 * filled and which keep their old values. Most tests hand a single line to Parse and look at the
 * result. Those about kept values run ParseCommandLine several times on the same command, and one
 * test feeds ParseCommand through a pipe to cover waiting input and end of input. The code tells
 * which fields belong to the latest line, since the others may still hold values from earlier
 * ones.
 */
#include "protocol/ucci_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "protocol/text_channel.h"
#include "tests/protocol/parse_line.h"

namespace zem {
namespace {

// Turns the parsed words into plain strings, in order and with repeats kept, so that they can be
// compared with literals.
std::vector<std::string> Texts(const std::vector<MxStringW>& list) {
  std::vector<std::string> texts;
  for (const MxStringW& s : list) texts.push_back(s.ToUtf8());
  return texts;
}

using C = CommandCode;

// Keywords match in any letter case but only as whole words: "ucciok" is not "ucci" with something
// after it, and "isreadyx" is nothing at all. Words after a complete command do no harm, as in
// "ucci extra words". An unknown command or option gives None.
TEST(UcciParserTest, Codes) {
  struct Case {
    const char* line;
    CommandCode code;
  };
  // In the "go" lines a single "ponder" or "draw" may come before the search form, so "go ponder
  // depth 8" is GoDepth while "go draw ponder depth 8" is None. A clock form needs "time" with a
  // number; "movestogo" then selects GoMovesToGo, and without it the form is GoIncrement, even
  // when no increment is given.
  const Case cases[] = {
      {"ucci", C::Ucci},
      {"UCCI", C::Ucci},
      {"IsReady", C::IsReady},
      {"Quit", C::Quit},
      {"ucci extra words", C::Ucci},
      {"ucciok", C::UcciOk},
      {"readyok", C::ReadyOk},
      {"stop", C::Stop},
      {"bestmove h2e2", C::BestMove},
      {"nobestmove", C::NoBestMove},
      {"bye", C::Bye},
      {"ponderhit", C::PonderHit},
      {"info depth 3", C::None},
      {"probe fen x", C::None},
      {"pophash", C::None},
      {"hello", C::None},
      {"isreadyx", C::None},
      {"id name ZEM", C::IdName},
      {"id version 0.0.3", C::IdVersion},
      {"id copyright ZEM copyright", C::IdCopyright},
      {"id author A B (c)", C::IdAuthor},
      {"id user ZEM Test User", C::IdUser},
      {"id", C::None},
      {"id nickname z", C::None},
      {"setoption", C::None},
      {"setoption usemillisec true", C::SetUseMillisec},
      {"setoption batch on", C::SetBatch},
      {"setoption debug on", C::SetDebug},
      {"setoption ponder off", C::SetPonder},
      {"setoption usebook false", C::SetUseBook},
      {"setoption useegtb true", C::SetUseEgtb},
      {"setoption bookfiles a", C::SetBookFiles},
      {"setoption egtbpaths a;b", C::SetEgtbPaths},
      {"setoption evalapi x.so", C::SetEvalApi},
      {"setoption hashsize 64", C::SetHashSize},
      {"setoption threads 4", C::SetThreads},
      {"setoption idle medium", C::SetIdle},
      {"setoption promotion false", C::SetPromotion},
      {"setoption pruning large", C::SetPruning},
      {"setoption knowledge small", C::SetKnowledge},
      {"setoption selectivity none", C::SetSelectivity},
      {"setoption randomness large", C::SetSelectivity},
      {"setoption style risky", C::SetStyle},
      {"setoption newgame", C::SetNewGame},
      {"SETOPTION NEWGAME", C::SetNewGame},
      {"setoption drawmoves 100", C::None},
      {"setoption repetition 3", C::None},
      {"position", C::Position},
      {"position startpos", C::Position},
      {"banmoves", C::BanMoves},
      {"go", C::None},
      {"go infinite", C::GoInfinite},
      {"go ponder infinite", C::GoInfinite},
      {"go depth 8", C::GoDepth},
      {"go ponder depth 8", C::GoDepth},
      {"go draw ponder depth 8", C::None},
      {"go ponder", C::None},
      {"go draw", C::None},
      {"go nodes 100000", C::None},
      {"go mate 3", C::None},
      {"go time", C::None},
      {"go time 5000", C::GoIncrement},
      {"go time 60000 increment 500", C::GoIncrement},
      {"go time 60000 movestogo 30", C::GoMovesToGo},
      {"GO TIME 1 MOVESTOGO 2", C::GoMovesToGo},
      {"go time 20000 opptime 18000 oppincrement 200 increment 200", C::GoIncrement},
      {"go time 60000 opptime 59000 movestogo 30", C::GoMovesToGo},
      {"go opptime 59000 increment 500", C::None},
      {"go movestogo 30", C::None},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.line).code, c.code) << c.line;
}

// "on" and "true" mean true in any letter case. Everything else tried here, a missing value
// included, means false and still counts as a recognised option.
TEST(UcciParserTest, BooleanOptions) {
  struct Case {
    const char* line;
    bool value;
  };
  // The first entry names its type so that the element type of the list can be deduced; the others
  // can then be bare braces.
  for (const Case c : {Case{"setoption usebook false", false},
                       {"setoption usebook on", true},
                       {"setoption usebook TRUE", true},
                       {"setoption usebook", false},
                       {"setoption usebook yes", false}}) {
    EXPECT_EQ(Parse(c.line).useBookValue, c.value) << c.line;
  }
  EXPECT_TRUE(Parse("setoption usemillisec true").useMillisecValue);
  EXPECT_TRUE(Parse("setoption batch on").batchValue);
  EXPECT_TRUE(Parse("setoption debug on").debugValue);
  EXPECT_TRUE(Parse("setoption ponder true").ponderValue);
}

// Numbers are read from their leading digits, so "64MB" gives 64. Text without leading digits, or
// no text, gives 0, and a number too large for 32 bits stops at 2147483647 instead of wrapping.
TEST(UcciParserTest, NumbersAndLevels) {
  EXPECT_EQ(Parse("setoption hashsize 64MB").hashSizeValue, 64);
  EXPECT_EQ(Parse("setoption hashsize abc").hashSizeValue, 0);
  EXPECT_EQ(Parse("setoption hashsize").hashSizeValue, 0);
  EXPECT_EQ(Parse("setoption hashsize 99999999999").hashSizeValue, 2147483647);
  struct Case {
    const char* line;
    i32 idle;
  };
  // The words none, small, medium and large map to 0 to 3. An unknown or missing word gives 0, the
  // same as "none", so the value alone doesn't tell the two apart.
  for (const Case c : {Case{"setoption idle none", 0},
                       {"setoption idle small", 1},
                       {"setoption idle Medium", 2},
                       {"setoption idle large", 3},
                       {"setoption idle huge", 0},
                       {"setoption idle", 0}}) {
    EXPECT_EQ(Parse(c.line).idleLevel, c.idle) << c.line;
  }
  EXPECT_EQ(Parse("setoption pruning small").pruningLevel, 1);
  // A missing value doesn't stop the option from being recognised.
  EXPECT_EQ(Parse("setoption style").code, C::SetStyle);
}

// Semicolons separate the files. Blanks around a name are trimmed but those inside it stay, so
// "books/open book.dat" is one file. Empty entries are dropped, which is why ";;" gives an empty
// list and the semicolon at the end of "x.dat ;" adds nothing.
TEST(UcciParserTest, BookFileLists) {
  struct Case {
    const char* line;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"setoption bookfiles a.dat; b.dat", {"a.dat", "b.dat"}},
      {"setoption bookfiles ;;", {}},
      {"setoption bookfiles", {}},
      {"setoption bookfiles books/open book.dat;other.dat", {"books/open book.dat", "other.dat"}},
      {"setoption\tbookfiles \t x.dat ;", {"x.dat"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Texts(Parse(c.line).bookFiles), c.files) << c.line;
}

TEST(UcciParserTest, Positions) {
  // "startpos" is replaced by the FEN text of the start position, so code that reads positionText
  // needs no special case for it.
  UcciCommand c = Parse("position startpos moves h2e2 h9g7");
  EXPECT_EQ(c.positionText, StartPositionFen);
  EXPECT_EQ(Texts(c.moveTexts), (std::vector<std::string>{"h2e2", "h9g7"}));

  c = Parse("position fen 4k4/9/9/9/9/9/9/9/9/4K4 w - - 0 1");
  EXPECT_EQ(c.positionText.ToUtf8(), "4k4/9/9/9/9/9/9/9/9/4K4 w - - 0 1");
  EXPECT_TRUE(c.moveTexts.empty());

  // The position text runs up to the word "moves", found in any letter case, and keeps the blank
  // before it: the expected text ends in "0 1 " here but in "0 1" above. The five-character
  // "h2e2x" is left out without ending the list, so "b0c2" after it is still taken.
  c = Parse("position fen 4k4/9/9/9/9/9/9/9/9/4K4 w - - 0 1 MOVES h2e2 h2e2x b0c2");
  EXPECT_EQ(c.positionText.ToUtf8(), "4k4/9/9/9/9/9/9/9/9/4K4 w - - 0 1 ");
  EXPECT_EQ(Texts(c.moveTexts), (std::vector<std::string>{"h2e2", "b0c2"}));

  // The word "moves" with nothing after it is valid and gives an empty list.
  c = Parse("position startpos moves");
  EXPECT_TRUE(c.moveTexts.empty());
}

// A bare "position" is still recognised, so the code alone doesn't prove that the line brought a
// new position. The text and the moves are those of the line before.
TEST(UcciParserTest, ABarePositionKeepsThePreviousFields) {
  UcciCommand c;
  ParseCommandLine(u"position startpos moves h2e2", c);
  ParseCommandLine(u"position", c);
  EXPECT_EQ(c.code, C::Position);
  EXPECT_EQ(c.positionText, StartPositionFen);
  EXPECT_EQ(Texts(c.moveTexts), (std::vector<std::string>{"h2e2"}));
}

// Runs of blanks and tabs separate the moves, and a word that is too long, such as "b0c2x", is
// skipped.
TEST(UcciParserTest, BannedMoves) {
  UcciCommand c = Parse("banmoves h2e2  b0c2x\tc3c4");
  EXPECT_EQ(Texts(c.bannedMoveTexts), (std::vector<std::string>{"h2e2", "c3c4"}));
  // Unlike a bare "position", a bare "banmoves" clears its list, so this is how earlier bans are
  // lifted.
  ParseCommandLine(u"banmoves", c);
  EXPECT_TRUE(c.bannedMoveTexts.empty());
}

TEST(UcciParserTest, GoDepthAndInfinite) {
  UcciCommand c = Parse("go ponder depth 8");
  EXPECT_EQ(c.goDepth.depth, 8);
  EXPECT_TRUE(c.goDepth.ponder);
  EXPECT_FALSE(c.goDepth.draw);
  // A negative depth and one that is not a number both become 0 in the record.
  EXPECT_EQ(Parse("go depth -3").goDepth.depth, 0);
  EXPECT_EQ(Parse("go depth x").goDepth.depth, 0);
  EXPECT_TRUE(Parse("go draw depth 2").goDepth.draw);

  // The infinite form has its own ponder and draw flags, apart from those in goDepth.
  c = Parse("go draw infinite");
  EXPECT_TRUE(c.goInfinite.draw);
  EXPECT_FALSE(c.goInfinite.ponder);

  // "go depth" without a number keeps the previous depth record.
  ParseCommandLine(u"go ponder depth 12", c);
  ParseCommandLine(u"go depth", c);
  EXPECT_EQ(c.code, C::GoDepth);
  EXPECT_EQ(c.goDepth.depth, 12);
  // The flag stays as well, although the second line has no "ponder": the record is kept as a
  // whole, not field by field.
  EXPECT_TRUE(c.goDepth.ponder);
}

TEST(UcciParserTest, GoWithClocks) {
  UcciCommand c = Parse("go time 60000 increment 500");
  EXPECT_EQ(c.goIncrement.time, 60000);
  EXPECT_EQ(c.goIncrement.increment, 500);
  EXPECT_EQ(c.goIncrement.opponentTime, 0);
  EXPECT_EQ(c.goIncrement.opponentIncrement, 0);
  // Tells a missing opponent clock from one that stands at 0, since the numbers are 0 in both
  // cases.
  EXPECT_FALSE(c.goIncrement.opponentGiven);

  c = Parse("go ponder time 60000 increment 500 opptime 59000 oppincrement -3");
  EXPECT_EQ(c.goIncrement.opponentTime, 59000);
  EXPECT_EQ(c.goIncrement.opponentIncrement, 0);  // not above 0: 0
  EXPECT_TRUE(c.goIncrement.opponentGiven);
  EXPECT_TRUE(c.goIncrement.ponder);

  c = Parse("go time 60000 movestogo 30 opptime 59000 oppmovestogo 30");
  EXPECT_EQ(c.goMovesToGo.time, 60000);
  EXPECT_EQ(c.goMovesToGo.movesToGo, 30);
  EXPECT_EQ(c.goMovesToGo.opponentTime, 59000);
  EXPECT_EQ(c.goMovesToGo.opponentMovesToGo, 30);
  EXPECT_TRUE(c.goMovesToGo.opponentGiven);

  // With "movestogo" present, negative numbers are raised to 0, the time as well as the move
  // count.
  c = Parse("go time -100 movestogo -2");
  EXPECT_EQ(c.goMovesToGo.time, 0);
  EXPECT_EQ(c.goMovesToGo.movesToGo, 0);
  EXPECT_FALSE(c.goMovesToGo.opponentGiven);

  // "time" alone is taken as the increment form with an increment of 0.
  c = Parse("go draw time 5000");
  EXPECT_EQ(c.goIncrement.time, 5000);
  EXPECT_EQ(c.goIncrement.increment, 0);
  EXPECT_TRUE(c.goIncrement.draw);

  // "byoyomi" is no clock word, so the time counts as standing alone and its sign is kept. Code
  // that uses goIncrement.time must therefore expect a negative value.
  c = Parse("go time -5000 byoyomi 3");  // time alone, not clamped
  EXPECT_EQ(c.code, C::GoIncrement);
  EXPECT_EQ(c.goIncrement.time, -5000);
}

// The clock words are found by keyword: the canonical orders and the orders a UCI2WB adapter
// sends give the same fields.
TEST(UcciParserTest, GoClockWordsInAnyOrder) {
  // Brings both clock forms into one shape, so that a single table can hold the expected results
  // of either.
  struct Clock {
    CommandCode code;
    i64 time, increment;  // increment holds movesToGo in the movestogo form
    // As with increment, opponentIncrement holds the opponent's moves to go in the movestogo form.
    i64 opponentTime, opponentIncrement;
    bool opponentGiven;
    // Compares every member, the code included, so a line read as the wrong form fails even when
    // its numbers happen to agree.
    bool operator==(const Clock&) const = default;
  };
  // Reads only the record that belongs to the code. A line that is not a clock form would fall
  // through to goIncrement, but its code then differs from the expected one.
  const auto clockOf = [](const char* line) {
    const UcciCommand c = Parse(line);
    if (c.code == C::GoMovesToGo) {
      const GoMovesToGoArgs& m = c.goMovesToGo;
      return Clock{c.code, m.time, m.movesToGo, m.opponentTime, m.opponentMovesToGo, m.opponentGiven};
    }
    const GoIncrementArgs& g = c.goIncrement;
    return Clock{c.code, g.time, g.increment, g.opponentTime, g.opponentIncrement, g.opponentGiven};
  };
  struct Case {
    const char* line;
    Clock expected;
  };
  // The opponent flag needs an opponent word with a number after it: "opptime -5" sets the flag
  // and gives 0, while a bare "oppmovestogo" leaves it false. Any one such word is enough, as
  // "oppmovestogo 29" without "opptime" shows. Unknown words and their numbers, such as "x 1", are
  // passed over.
  const Case cases[] = {
      {"go time 60000 increment 500", {C::GoIncrement, 60000, 500, 0, 0, false}},
      {"go time 60000 increment 500 opptime 50000 oppincrement 400", {C::GoIncrement, 60000, 500, 50000, 400, true}},
      {"go time 20000 opptime 18000 oppincrement 200 increment 200", {C::GoIncrement, 20000, 200, 18000, 200, true}},
      {"go ponder time 20000 opptime 18000 oppincrement 200 increment 200",
       {C::GoIncrement, 20000, 200, 18000, 200, true}},
      {"go time 0 opptime 0 oppincrement 0 increment 0", {C::GoIncrement, 0, 0, 0, 0, true}},
      {"go increment 500 time 60000", {C::GoIncrement, 60000, 500, 0, 0, false}},
      {"go time 60000 opptime 59000", {C::GoIncrement, 60000, 0, 59000, 0, true}},
      {"go time 60000 oppmovestogo", {C::GoIncrement, 60000, 0, 0, 0, false}},
      {"go time 60000 opptime -5 increment -1", {C::GoIncrement, 60000, 0, 0, 0, true}},
      {"go time 60000 movestogo 30 opptime 59000 oppmovestogo 30", {C::GoMovesToGo, 60000, 30, 59000, 30, true}},
      {"go time 60000 opptime 59000 movestogo 30", {C::GoMovesToGo, 60000, 30, 59000, 0, true}},
      {"go movestogo 30 oppmovestogo 29 TIME 60000", {C::GoMovesToGo, 60000, 30, 0, 29, true}},
      // A clock word with no number after it is passed over; the next word keeps its own number.
      {"go time 60000 increment movestogo 30", {C::GoMovesToGo, 60000, 30, 0, 0, false}},
      {"go time 60000 x 1 increment 500", {C::GoIncrement, 60000, 500, 0, 0, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(clockOf(c.line), c.expected) << c.line;
}

// Only the record of the recognised clock form is written.
TEST(UcciParserTest, AClockFormLeavesTheOtherFormsRecord) {
  // The same command takes both lines, so goIncrement still holds 60000 and 500 after the second.
  // Those numbers are stale by then, and only the code says which record to read.
  UcciCommand c;
  ParseCommandLine(u"go time 60000 increment 500", c);
  ParseCommandLine(u"go time 30000 opptime 20000 movestogo 10", c);
  EXPECT_EQ(c.code, C::GoMovesToGo);
  EXPECT_EQ(c.goIncrement.time, 60000);
  EXPECT_EQ(c.goIncrement.increment, 500);
}

TEST(UcciParserTest, PonderHit) {
  EXPECT_TRUE(Parse("ponderhit draw").ponderhitDraw);
  EXPECT_TRUE(Parse("ponderhit DRAW").ponderhitDraw);
  // Without the word "draw" the flag is false, and the word itself matches in any letter case.
  EXPECT_FALSE(Parse("ponderhit").ponderhitDraw);
}

// Values gather in the command over several lines: the hash size outlives the next option, and
// both outlive a line that isn't understood. Such a line changes only the code, which becomes
// None.
TEST(UcciParserTest, OnlyTheRecognisedCommandsFieldsChange) {
  UcciCommand c;
  ParseCommandLine(u"setoption hashsize 128", c);
  ParseCommandLine(u"setoption usebook on", c);
  ParseCommandLine(u"nonsense", c);
  EXPECT_EQ(c.code, C::None);
  EXPECT_EQ(c.hashSizeValue, 128);
  EXPECT_TRUE(c.useBookValue);
}

TEST(UcciParserTest, KeywordTable) {
  EXPECT_EQ(MxStringW(KeywordText(Keyword::Batch)), u"batch");
  EXPECT_EQ(MxStringW(KeywordText(Keyword::UseMillisec)), u"usemillisec");
  EXPECT_EQ(MxStringW(KeywordText(Keyword::Ucci)), u"ucci");
  EXPECT_EQ(MxStringW(KeywordText(Keyword::NoBestMove)), u"nobestmove");
  EXPECT_EQ(MxStringW(KeywordText(Keyword::Randomness)), u"randomness");
  EXPECT_EQ(MxStringW(KeywordText(Keyword::Version)), u"version");
  EXPECT_EQ(MxStringW(KeywordText(Keyword::Level)), u"level");
  // Level has to keep the highest keyword number, so a new keyword must go in before it or this
  // check fails.
  EXPECT_EQ(i32(Keyword::Level), KeywordCount - 1);
}

TEST(UcciParserTest, ParseCommandReadsFromTheChannel) {
  int in[2];
  ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
  TextChannel channel;
  ASSERT_TRUE(channel.Open(in[0], ::open("/dev/null", O_WRONLY | O_CLOEXEC)));
  UcciCommand command;
  // A code set beforehand makes it visible whether the call writes to the command when it finds no
  // line.
  command.code = C::Stop;
  // The pipe is open but empty, so the call must return at once and not wait for input; a blocking
  // read would hang the test here.
  EXPECT_FALSE(ParseCommand(channel, command));
  EXPECT_EQ(command.code, C::Stop);  // untouched when no line is there
  // Both lines arrive in one write of 11 + 4 = 15 bytes. Each call may take only one of them, and
  // the second must still be there for the next call.
  ASSERT_EQ(::write(in[1], "go depth 3\nfoo\n", 15), 15);
  ASSERT_TRUE(ParseCommand(channel, command));
  EXPECT_EQ(command.code, C::GoDepth);
  ASSERT_TRUE(ParseCommand(channel, command));
  // A line that isn't understood returns true with None, while false means that no line was there.
  EXPECT_EQ(command.code, C::None);
  ::close(in[1]);
  // With the write end closed, the end of input is reported once, as a Quit command. After that
  // the calls return false, so a loop that ignores Quit would get no second one.
  ASSERT_TRUE(ParseCommand(channel, command));
  EXPECT_EQ(command.code, C::Quit);  // the end of input
  EXPECT_FALSE(ParseCommand(channel, command));
}

// The line has 8 + 200000 * 5 = 1000008 characters. Work that grew with the square of the length
// would show as a very long run, and the count proves that no move is dropped and that repeated
// moves are all kept.
TEST(UcciParserTest, AHugeLineIsParsedInLinearTime) {
  std::string line = "banmoves";
  for (int i = 0; i < 200000; ++i) line += " h2e2";
  const UcciCommand c = Parse(line.c_str());
  EXPECT_EQ(c.bannedMoveTexts.size(), 200000u);
}

}  // namespace
}  // namespace zem
