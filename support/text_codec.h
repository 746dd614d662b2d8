#pragma once

#include "support/int_types.h"
#include "support/wide_string.h"

namespace zem {

// Code page 0 is the system's default, which on Linux is UTF-8; every code page is converted as
// UTF-8, since that is the only byte encoding the engine speaks.
constexpr u32 DefaultCodePage = 0;
constexpr u32 Utf8CodePage = 65001;

// Decodes the bytes up to the first zero byte; invalid sequences give U+FFFD.
MxStringW FromCodePage(const char* bytes, u32 codePage);
// Decodes exactly count bytes (zero bytes included).
MxStringW FromCodePage(const char* bytes, i32 count, u32 codePage);
// Encodes the string's Length() characters; the bytes are zero-terminated and the buffer holds
// 32 bytes more than the encoded size. Unpaired surrogates give the encoding of U+FFFD.
MxBufferA ToCodePage(const MxStringW& text, u32 codePage);

// Decodes a byte stream that arrives in chunks. A character split across two chunks is carried
// over, zero bytes are dropped (only them), invalid sequences give U+FFFD.
class Utf8ChunkDecoder {
 public:
  // Appends the characters of the chunk to out.
  void Decode(const char* bytes, i32 count, MxStringW& out);
  // End of the stream: an incomplete carried-over character becomes U+FFFD.
  void Finish(MxStringW& out);
  void Reset() {
    pending = 0;
    low = 0x80;
    high = 0xBF;
  }

  // Decodes one byte; zero bytes are dropped when dropZero is set.
  template <typename Emit>
  void Step(u8 byte, bool dropZero, Emit&& emit);

 private:
  // The character being assembled: continuation bytes still missing, the bits so far and the
  // range the next byte must fall in (narrower after some lead bytes, against overlong forms and
  // surrogates).
  i32 pending = 0;
  u32 codePoint = 0;
  u8 low = 0x80;
  u8 high = 0xBF;
};

}  // namespace zem
