/*
 * Checks UTF-8 in both directions: whole texts through FromCodePage and ToCodePage, and input
 * arriving in pieces through Utf8ChunkDecoder. The decoder keeps the bytes of an incomplete
 * character between calls of Decode, so Finish must follow the last piece to bring out what is
 * left. Malformed input gives U+FFFD instead of an error.
 */
#include "support/text_codec.h"

#include <gtest/gtest.h>
#include <string>

namespace zem {
namespace {

std::u16string Units(const MxStringW& s) { return std::u16string(s.Text(), std::size_t(s.Length())); }

MxStringW Decode(const std::string& bytes) { return FromCodePage(bytes.data(), i32(bytes.size()), Utf8CodePage); }

TEST(TextCodecTest, DecodesUtf8WithReplacements) {
  struct Case {
    std::string bytes;
    std::u16string text;
  };
  // An incomplete but valid start counts as one error, so E4 B8 before "a" gives one U+FFFD. In ED
  // A0 80 the second byte is already not allowed after ED, so the three bytes are replaced one by
  // one.
  const Case cases[] = {
      {"isready", u"isready"},
      {"\xC3\xA9", u"\u00E9"},
      {"\xE4\xB8\xAD", u"\u4E2D"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\x80", u"\uFFFD"},            // stray continuation byte
      {"\xC0\xAF", u"\uFFFD\uFFFD"},  // overlong form
      {"\xE4\xB8"
       "a",
       u"\uFFFDa"},                                       // broken off, the next byte read afresh
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xF5z", u"\uFFFDz"},
      {"ab\xE4", u"ab\uFFFD"},  // cut short at the end
  };
  for (const Case& c : cases) EXPECT_EQ(Units(Decode(c.bytes)), c.text) << c.bytes;
}

TEST(TextCodecTest, CTextStopsAtTheFirstZeroByte) {
  EXPECT_EQ(FromCodePage("ab\0cd", Utf8CodePage), u"ab");
  EXPECT_TRUE(FromCodePage(static_cast<const char*>(nullptr), Utf8CodePage).IsEmpty());
  EXPECT_TRUE(FromCodePage("", Utf8CodePage).IsEmpty());
}

TEST(TextCodecTest, EncodesUtf8) {
  const MxStringW text(u"a\u00E9\u4E2D\U0001F600");
  const MxBufferA bytes = ToCodePage(text, Utf8CodePage);
  EXPECT_EQ(std::string(bytes.Data()), "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
  EXPECT_GE(bytes.Size(), bytes.TextLength() + 32);
  EXPECT_EQ(Units(Decode(bytes.Data())), Units(text));

  // Surrogates without their partner have no UTF-8 form; both become EF BF BD, the bytes of
  // U+FFFD.
  const char16_t lone[] = {u'x', char16_t(0xD800), u'y', char16_t(0xDC00)};
  EXPECT_EQ(std::string(ToCodePage(MxStringW(lone, 4), 65001).Data()), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
  EXPECT_EQ(ToCodePage(MxStringW(), Utf8CodePage).TextLength(), 0);
}

TEST(TextCodecTest, ACharacterSplitAcrossChunksIsCarriedOver) {
  const std::string bytes = "go \xE4\xB8\xAD \xF0\x9F\x98\x80 \xC3\xA9!";
  const std::u16string expected = u"go \u4E2D \U0001F600 \u00E9!";
  // A split at 4 leaves E4 in the first piece and B8 AD in the second; the splits at both ends
  // give an empty piece.
  for (std::size_t split = 0; split <= bytes.size(); ++split) {
    Utf8ChunkDecoder decoder;
    MxStringW out;
    decoder.Decode(bytes.data(), i32(split), out);
    decoder.Decode(bytes.data() + split, i32(bytes.size() - split), out);
    decoder.Finish(out);
    EXPECT_EQ(Units(out), expected) << "split at " << split;
  }
}

TEST(TextCodecTest, ChunkDecodingDropsOnlyTheZeroBytes) {
  // The length is given because a string built from the literal alone would end at the first zero
  // byte.
  const std::string bytes("is\0ready\n\0stop\n", 15);
  Utf8ChunkDecoder decoder;
  MxStringW out;
  decoder.Decode(bytes.data(), i32(bytes.size()), out);
  EXPECT_EQ(Units(out), u"isready\nstop\n");
}

TEST(TextCodecTest, AnUnfinishedCharacterAtTheEndBecomesAReplacement) {
  Utf8ChunkDecoder decoder;
  MxStringW out;
  // F0 opens a four-byte character, so its two bytes are held back until Finish replaces them with
  // one U+FFFD.
  decoder.Decode("a\xF0\x9F", 3, out);
  EXPECT_EQ(Units(out), u"a");
  decoder.Finish(out);
  EXPECT_EQ(Units(out), u"a\uFFFD");
}

}  // namespace
}  // namespace zem
