#pragma once

// Turning fuzzer bytes into what the engine's readers are handed: text decoded the way the text
// channel decodes input, cut into the lines the channel would return.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/int_types.h"
#include "support/text_codec.h"
#include "support/wide_string.h"

namespace zem::fuzz {

// The bytes as the channel decodes them: UTF-8 with zero bytes dropped.
inline MxStringW DecodeInput(const std::uint8_t* data, std::size_t size) {
  MxStringW text;
  Utf8ChunkDecoder decoder;
  decoder.Decode(reinterpret_cast<const char*>(data), static_cast<i32>(size), text);
  decoder.Finish(text);
  return text;
}

// The text split at line feeds, each piece trimmed (as the channel hands a line to the parser).
// Blank pieces are kept: the readers must cope with anything.
inline std::vector<MxStringW> SplitLines(const MxStringW& text) {
  std::vector<MxStringW> lines;
  i32 start = 0;
  for (;;) {
    i32 end = text.Find(u"\n", start);
    if (end == MxStringW::NotFound) end = text.Length();
    MxStringW line = text.Mid(start, end - start);
    line.Trim();
    lines.push_back(line);
    if (end >= text.Length()) return lines;
    start = end + 1;
  }
}

// Ends the run with a message the fuzzer reports as a crash, with the failing input saved.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

inline void Require(bool condition, const char* what) {
  if (!condition) Fail(what);
}

}  // namespace zem::fuzz
