#include "support/text_codec.h"

namespace zem {

// UTF-8 is the only byte encoding spoken on Linux: every code page is read and written as it.
bool IsUtf8CodePage(u32 /*codePage*/) { return true; }

MxStringW FromCodePage(const char* bytes, i32 count, u32 /*codePage*/) { return FromUtf8(bytes, count); }

MxBufferA ToCodePage(const MxStringW& text, u32 /*codePage*/) { return ToUtf8Bytes(text); }

void CodePageChunkDecoder::DecodeOther(const char* bytes, i32 count, MxStringW& out) {
  utf8Decoder.Decode(bytes, count, out);
}

}  // namespace zem
