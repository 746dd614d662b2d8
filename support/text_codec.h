#pragma once

#include "support/int_types.h"
#include "support/wide_string.h"

namespace zem {

// Code page 0 is the system's default: UTF-8 on Linux, the ANSI code page on Windows. On Linux
// every code page is converted as UTF-8, the only byte encoding spoken there; on Windows UTF-8
// is converted here and any other code page by the system.
constexpr u32 DefaultCodePage = 0;
constexpr u32 Utf8CodePage = 65001;

// Whether the code page is converted as UTF-8 on this system.
bool IsUtf8CodePage(u32 codePage);

// Decodes the bytes up to the first zero byte; invalid sequences give U+FFFD.
MxStringW FromCodePage(const char* bytes, u32 codePage);
// Decodes exactly count bytes (zero bytes included).
MxStringW FromCodePage(const char* bytes, i32 count, u32 codePage);
// Encodes the string's Length() characters; the bytes are zero-terminated and the buffer holds
// 32 bytes more than the encoded size. Unpaired surrogates give the encoding of U+FFFD (in UTF-8;
// the system's replacement in another code page).
MxBufferA ToCodePage(const MxStringW& text, u32 codePage);

// The UTF-8 conversions of the two above, on every system.
MxStringW FromUtf8(const char* bytes, i32 count);
MxBufferA ToUtf8Bytes(const MxStringW& text);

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

// Decodes a byte stream in a code page as it arrives in chunks: a character split across two
// chunks is carried over and zero bytes are dropped. UTF-8 as Utf8ChunkDecoder; another code page
// (Windows) by the system, which replaces what it cannot decode.
class CodePageChunkDecoder {
 public:
  void SetCodePage(u32 page) {
    Reset();
    codePage = page;
    utf8 = IsUtf8CodePage(page);
  }
  void Decode(const char* bytes, i32 count, MxStringW& out);
  void Finish(MxStringW& out);
  void Reset() {
    utf8Decoder.Reset();
    carried = 0;
  }

 private:
  // The system's decoding of a chunk in a code page other than UTF-8.
  void DecodeOther(const char* bytes, i32 count, MxStringW& out);

  u32 codePage = DefaultCodePage;
  bool utf8 = true;
  Utf8ChunkDecoder utf8Decoder;
  // The first byte of a double-byte character that the chunk ended on, in another code page.
  i32 carried = 0;
  char carriedByte = 0;
};

}  // namespace zem
