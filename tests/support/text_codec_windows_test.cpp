// Windows's code pages besides UTF-8: the ANSI pages of the controllers, decoded and encoded by
// the system, with a double-byte character split across two reads carried over.
#include <gtest/gtest.h>

#include <string>

#include "support/text_codec.h"

namespace zem {
namespace {

constexpr u32 ChineseSimplified = 936;  // GBK
constexpr u32 WesternEuropean = 1252;

std::u16string Units(const MxStringW& s) { return std::u16string(s.Text(), std::size_t(s.Length())); }

TEST(WindowsCodePageTest, SingleAndDoubleByteCodePagesBothWays) {
  struct Case {
    u32 page;
    std::string bytes;
    std::u16string text;
  };
  const Case cases[] = {
      {WesternEuropean, "caf\xE9", u"café"},
      {ChineseSimplified, "\xD6\xD0\xB9\xFA go", u"中国 go"},
      {Utf8CodePage, "\xE4\xB8\xAD", u"中"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Units(FromCodePage(c.bytes.data(), i32(c.bytes.size()), c.page)), c.text) << c.page;
    const MxBufferA bytes = ToCodePage(MxStringW(c.text.c_str()), c.page);
    EXPECT_EQ(std::string(bytes.Data(), std::size_t(bytes.TextLength())), c.bytes) << c.page;
    EXPECT_GE(bytes.Size(), bytes.TextLength() + 32);
  }
  EXPECT_FALSE(IsUtf8CodePage(ChineseSimplified));
  EXPECT_TRUE(IsUtf8CodePage(Utf8CodePage));
}

TEST(WindowsCodePageTest, ADoubleByteCharacterSplitAcrossChunksIsCarriedOver) {
  const std::string bytes = "bookfiles \xD3\xC3\xBB\xA7\\a.dat\n";
  for (std::size_t split = 0; split <= bytes.size(); ++split) {
    CodePageChunkDecoder decoder;
    decoder.SetCodePage(ChineseSimplified);
    MxStringW out;
    decoder.Decode(bytes.data(), i32(split), out);
    decoder.Decode(bytes.data() + split, i32(bytes.size() - split), out);
    decoder.Finish(out);
    EXPECT_EQ(Units(out), u"bookfiles 用户\\a.dat\n") << "split at " << split;
  }
  // Zero bytes are dropped, and a lead byte left at the end of the input is replaced.
  CodePageChunkDecoder decoder;
  decoder.SetCodePage(ChineseSimplified);
  MxStringW out;
  decoder.Decode("a\0b\xD3", 4, out);
  decoder.Finish(out);
  EXPECT_EQ(Units(out), u"ab\uFFFD");
}

}  // namespace
}  // namespace zem
