/*
 * Checks the string class MxStringW and the buffers MxBufferW and MxBufferA: how blocks grow, how
 * text is cut, searched, compared, converted and split, and what happens to positions and counts
 * out of range. Size follows the units asked for, with a floor of 32, while Capacity is the class
 * of the block, so the two can differ. The splitting methods take what they return off the front
 * of the string, so repeated calls walk through the text.
 */
#include "support/wide_string.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>

namespace zem {
namespace {

MxStringW W(const char* ascii) { return MxStringW::FromAscii(ascii); }

TEST(WideStringTest, NewStringHoldsA32Block) {
  const MxStringW s;
  EXPECT_EQ(s.Length(), 0);
  EXPECT_EQ(s.Size(), 32);
  EXPECT_EQ(s.Capacity(), 32);
  EXPECT_EQ(s.Text()[0], u'\0');
}

TEST(WideStringTest, GrowingKeepsTheText) {
  MxStringW s(u"0123456789");
  s.Append(u"abcdefghijabcdefghijabcdefghij");  // 40 characters: the 64 class
  EXPECT_EQ(s.Capacity(), 64);
  EXPECT_EQ(s, u"0123456789abcdefghijabcdefghijabcdefghij");
  EXPECT_EQ(s.Text()[40], u'\0');
}

TEST(WideStringTest, CapacityClasses) {
  struct Case {
    i32 request, capacity;
  };
  for (const Case c :
       {Case{0, 32}, {32, 32}, {33, 64}, {100, 128}, {256, 256}, {512, 512}, {513, 1024}, {1024, 1024}, {1025, 1536}}) {
    // Capacities double from 32 to 512 and then go up in steps of 512, so 513 gives 1024 and 1025
    // gives 1536.
    EXPECT_EQ(CapacityForUnits(c.request), c.capacity) << c.request;
    MxBufferW buffer;
    buffer.Reserve(c.request, false);
    EXPECT_EQ(buffer.Capacity(), c.capacity) << c.request;
    // A request of 33 has size 33 inside a block of 64; requests below 32 are raised to 32.
    EXPECT_EQ(buffer.Size(), c.request < 32 ? 32 : c.request);
  }
}

TEST(WideStringTest, ReserveWithinCapacityKeepsTheBlock) {
  MxBufferA bytes;
  const char* block = bytes.Data();
  bytes.Reserve(20, true);
  EXPECT_EQ(bytes.Data(), block);
  EXPECT_EQ(bytes.Size(), 32);  // size only grows while the block stays
  // The position is clamped to the range from 0 to Size, and the clamped one is returned.
  EXPECT_EQ(bytes.Terminate(40), 32);
  EXPECT_EQ(bytes.Terminate(-3), 0);
}

TEST(WideStringTest, SetLength) {
  MxStringW s(u"abcdef");
  s.SetLength(3);
  EXPECT_EQ(s, u"abc");
  s.SetLength(100);  // up to the size of the block; the terminator made the rest zero
  EXPECT_EQ(s.Length(), 32);
  // A negative length means measuring the text up to its first zero, which still stands at index
  // 3.
  s.SetLength(-1);
  EXPECT_EQ(s, u"abc");
}

TEST(WideStringTest, AssignAndAppendOwnText) {
  MxStringW s(u"abc");
  s.Assign(s);
  EXPECT_EQ(s, u"abc");
  s.Assign(s.Text());
  EXPECT_EQ(s, u"abc");
  s.Append(s);
  EXPECT_EQ(s, u"abcabc");
  // The source lies inside the string's own block and overlaps the target: characters 2 to 4 of
  // "abcabc" move to the front.
  s.Assign(s.Text() + 2, 3);
  EXPECT_EQ(s, u"cab");
  // Doubles 3 characters six times, to 192. The source pointer refers to the old block, which must
  // stay readable until its text is copied.
  for (int i = 0; i < 6; ++i) s.Append(s.Text(), s.Length());  // grows across blocks
  EXPECT_EQ(s.Length(), 3 * 64);
  s.Append(static_cast<const char16_t*>(nullptr));
  s.Append(u"xyz", 0);
  EXPECT_EQ(s.Length(), 3 * 64);
}

TEST(WideStringTest, Pieces) {
  const MxStringW s(u"abcdef");
  EXPECT_EQ(s.Mid(3, 100), u"def");
  EXPECT_EQ(s.Mid(10, 2), u"");
  // A negative start counts as 0 and leaves the count as it is.
  EXPECT_EQ(s.Mid(-2, 2), u"ab");
  EXPECT_EQ(s.Mid(2, 0), u"");
  EXPECT_EQ(s.Mid(4), u"ef");
  EXPECT_EQ(s.Left(0), u"");
  EXPECT_EQ(s.Left(2), u"ab");
  EXPECT_EQ(s.Left(9), u"abcdef");

  MxStringW d(u"abcdef");
  EXPECT_EQ(d.Delete(1, 2), 4);
  EXPECT_EQ(d, u"adef");
  EXPECT_EQ(d.Delete(-1, 100), 0);
  MxStringW e(u"abc");
  EXPECT_EQ(e.Delete(1, -5), 3);
}

TEST(WideStringTest, Searches) {
  const MxStringW s(u"fen x moves a");
  EXPECT_EQ(s.Find(u"moves", 0), 6);
  EXPECT_EQ(s.Find(u"moves", 7), MxStringW::NotFound);
  EXPECT_EQ(s.Find(u"moves", 20), MxStringW::NotFound);
  EXPECT_EQ(s.Find(u"moves", -1), MxStringW::NotFound);
  EXPECT_EQ(s.Find(nullptr, 0), MxStringW::NotFound);
  // An empty pattern matches at the start position itself, here the end of the 13 characters.
  EXPECT_EQ(s.Find(u"", 13), 13);
  EXPECT_EQ(W("fen x MoVeS a").FindNoCase(u"moves"), 6);
  EXPECT_EQ(s.FindOneOf(u"xa", 0), 4);
  EXPECT_EQ(s.FindOneOf(u"xa", 5), 12);
  EXPECT_EQ(s.FindOneOf(u"qz", 0), MxStringW::NotFound);
  EXPECT_EQ(s.ReverseFind(u'e'), 9);
  EXPECT_EQ(s.ReverseFind(u'q'), MxStringW::NotFound);
}

TEST(WideStringTest, CaseAndComparison) {
  EXPECT_EQ(W("ISREADY").CompareNoCase(u"isready"), 0);
  EXPECT_LT(W("abc").CompareNoCase(u"abd"), 0);
  EXPECT_GT(W("abcd").CompareNoCase(u"abc"), 0);
  EXPECT_NE(W("abc").CompareNoCase(u"abcd"), 0);
  MxStringW s(u"MiXeD 12 \u00C4");
  s.MakeLower();
  EXPECT_EQ(s, u"mixed 12 \u00C4");  // only A to Z
}

TEST(WideStringTest, Trim) {
  MxStringW s(u" \t\u3000 go depth \r\n\v\f");
  s.TrimRight();
  EXPECT_EQ(s, u" \t\u3000 go depth");
  s.TrimLeft();
  EXPECT_EQ(s, u"go depth");
  MxStringW blank(u" \t ");
  blank.Trim();
  EXPECT_TRUE(blank.IsEmpty());
}

TEST(WideStringTest, Fill) {
  MxStringW s(u"abc");
  s.Fill(u'x', 4);
  EXPECT_EQ(s, u"xxxx");
  // A zero character and a zero count both leave the text as it was.
  s.Fill(u'\0', 2);
  s.Fill(u'y', 0);
  EXPECT_EQ(s, u"xxxx");
}

TEST(WideStringTest, ToInt) {
  struct Case {
    const char* text;
    i32 value;
  };
  // Leading blanks and one sign are read, then digits up to the first other character. Values
  // beyond the range stop at its ends instead of wrapping; in "+-3" the second sign ends the
  // number before a digit.
  for (const Case c : {Case{"  +12abc", 12},
                       {"abc", 0},
                       {"", 0},
                       {"-7", -7},
                       {"\t 64MB", 64},
                       {"2147483647", INT32_MAX},
                       {"2147483648", INT32_MAX},
                       {"99999999999999999999", INT32_MAX},
                       {"-2147483648", INT32_MIN},
                       {"-2147483649", INT32_MIN},
                       {"-99999999999999999999", INT32_MIN},
                       {"+-3", 0},
                       {"007", 7}}) {
    EXPECT_EQ(W(c.text).ToInt(), c.value) << c.text;
  }
}

TEST(WideStringTest, FromInt) {
  EXPECT_EQ(MxStringW::FromInt(-1048576), u"-1048576");
  EXPECT_EQ(MxStringW::FromInt(0), u"0");
  EXPECT_EQ(MxStringW::FromInt(INT32_MAX), u"2147483647");
  // The smallest value has no positive counterpart in its type, so it cannot simply be negated
  // before its digits are formed.
  EXPECT_EQ(MxStringW::FromInt(INT32_MIN), u"-2147483648");
  EXPECT_EQ(MxStringW::FromInt64(INT64_MIN), u"-9223372036854775808");
  MxStringW s(u"n=");
  s.AppendInt(42);
  EXPECT_EQ(s, u"n=42");
}

TEST(WideStringTest, SplitToken) {
  MxStringW s(u"  go\t depth  5 ");
  MxStringW token;
  for (const char16_t* expected : {u"go", u"depth", u"5"}) {
    ASSERT_TRUE(s.SplitToken(u"\t ", token, true, false));
    EXPECT_EQ(token, expected);
  }
  EXPECT_FALSE(s.SplitToken(u"\t ", token, true, false));
  EXPECT_TRUE(token.IsEmpty());

  MxStringW whole(u"a b");
  ASSERT_TRUE(whole.SplitToken(u"", token, true, false));
  EXPECT_EQ(token, u"a b");
  EXPECT_TRUE(whole.IsEmpty());

  // With the last argument true, the empty piece before the first delimiter counts as a token;
  // with false, as above, runs of delimiters are skipped.
  MxStringW empties(u";;x");
  ASSERT_TRUE(empties.SplitToken(u";", token, true, true));
  EXPECT_EQ(token, u"");
}

TEST(WideStringTest, SplitLine) {
  // The line of two blanks is skipped like the empty one, and the last line counts though no line
  // feed ends it.
  MxStringW s(u"ucci\r\n\n  \nisready\nstop");
  MxStringW line;
  for (const char16_t* expected : {u"ucci", u"isready", u"stop"}) {
    ASSERT_TRUE(s.SplitLine(line, true, false));
    EXPECT_EQ(line, expected);
  }
  EXPECT_FALSE(s.SplitLine(line, true, false));

  MxStringW raw(u"a\r\rb\r\n\n");
  ASSERT_TRUE(raw.SplitLine(line, false, true));
  EXPECT_EQ(line, u"a\r\rb");  // only the carriage return right before the line feed goes
  ASSERT_TRUE(raw.SplitLine(line, false, true));
  EXPECT_EQ(line, u"");
}

TEST(WideStringTest, CopiesAndMovesAreIndependent) {
  MxStringW a(u"first");
  MxStringW b(a);
  b.Append(u"!");
  EXPECT_EQ(a, u"first");
  MxStringW c(std::move(b));
  EXPECT_EQ(c, u"first!");
  a = std::move(c);
  EXPECT_EQ(a, u"first!");
  a = u"x";
  EXPECT_EQ(a, u"x");
}

}  // namespace
}  // namespace zem
