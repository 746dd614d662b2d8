/*
 * Converts between UTF-8 bytes and UTF-16 text. Decoding runs each byte through the Step state
 * machine, which hands finished code points to a RunWriter that batches them into the target
 * string. The decoder's state survives between chunks, so Finish must follow the last chunk to
 * report a character left incomplete. Encoding makes one pass, joining surrogate pairs and
 * replacing unpaired ones.
 */
#include "support/text_codec.h"

#include <cstring>

namespace zem {

namespace {

constexpr char16_t Replacement = 0xFFFD;

// Characters are decoded into a small stack area and appended in runs.
class RunWriter {
 public:
  explicit RunWriter(MxStringW& target) : out(target) {}
  // The target lacks the last run until the writer is flushed or destroyed, so it must not be read
  // or appended to before that.
  ~RunWriter() { Flush(); }
  RunWriter(const RunWriter&) = delete;
  RunWriter& operator=(const RunWriter&) = delete;

  void operator()(u32 codePoint) {
    // Room for two units is kept because a code point may need a surrogate pair, which is written
    // without a further check.
    if (count + 2 > Room) Flush();
    if (codePoint >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper bits give 0xD83D and lower ten bits 0xDE00.
      codePoint -= 0x10000;
      run[count++] = char16_t(0xD800 + (codePoint >> 10));
      run[count++] = char16_t(0xDC00 + (codePoint & 0x3FF));
    } else {
      run[count++] = char16_t(codePoint);
    }
  }
  void Flush() {
    out.Append(run, count);
    count = 0;
  }

 private:
  static constexpr i32 Room = 512;
  MxStringW& out;
  char16_t run[Room];
  i32 count = 0;
};

}  // namespace

// A lead byte sets pending and its payload bits; each continuation byte adds six more. E2 82 AC
// goes from 0x2 through 0x82 to 0x20AC, emitted when pending reaches 0.
template <typename Emit>
void Utf8ChunkDecoder::Step(u8 byte, bool dropZero, Emit&& emit) {
  if (pending > 0) {
    if (byte >= low && byte <= high) {
      codePoint = (codePoint << 6) | (byte & 0x3Fu);
      // A narrowed range applies only to the byte right after the lead, so the full range returns
      // here.
      low = 0x80;
      high = 0xBF;
      if (--pending == 0) emit(codePoint);
      return;
    }
    // The sequence broke off: replace what was taken, then read this byte afresh.
    pending = 0;
    low = 0x80;
    high = 0xBF;
    emit(Replacement);
  }
  // Tested after the broken-sequence branch, so a zero byte inside a character still yields U+FFFD
  // before it is dropped.
  if (byte == 0 && dropZero) return;
  if (byte < 0x80) {
    emit(byte);
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    // C0 and C1 are left out because they could only start overlong forms; they fall through to
    // the replacement.
    pending = 1;
    codePoint = byte & 0x1Fu;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    pending = 2;
    codePoint = byte & 0x0Fu;
    if (byte == 0xE0) low = 0xA0;   // no overlong three-byte forms
    if (byte == 0xED) high = 0x9F;  // no surrogates
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    pending = 3;
    codePoint = byte & 0x07u;
    if (byte == 0xF0) low = 0x90;   // no overlong four-byte forms
    if (byte == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    emit(Replacement);
  }
}

void Utf8ChunkDecoder::Decode(const char* bytes, i32 count, MxStringW& out) {
  RunWriter writer(out);
  for (i32 i = 0; i < count; ++i) Step(u8(bytes[i]), true, writer);
}

void Utf8ChunkDecoder::Finish(MxStringW& out) {
  // One U+FFFD stands for the whole unfinished character, however many bytes were missing.
  if (pending > 0) out.Append(Replacement);
  Reset();
}

MxStringW FromCodePage(const char* bytes, u32 codePage) {
  if (bytes == nullptr) return MxStringW();
  return FromCodePage(bytes, i32(std::strlen(bytes)), codePage);
}

void CodePageChunkDecoder::Decode(const char* bytes, i32 count, MxStringW& out) {
  if (utf8) {
    utf8Decoder.Decode(bytes, count, out);
  } else {
    DecodeOther(bytes, count, out);
  }
}

void CodePageChunkDecoder::Finish(MxStringW& out) {
  if (utf8) utf8Decoder.Finish(out);
  // Must come before Reset, which clears carried.
  if (!utf8 && carried > 0) out.Append(Replacement);
  Reset();
}

MxStringW FromUtf8(const char* bytes, i32 count) {
  MxStringW result;
  if (bytes == nullptr || count < 1) return result;
  Utf8ChunkDecoder decoder;
  {
    // The inner scope destroys the writer, and so flushes it, before Finish appends directly to
    // result; otherwise a final U+FFFD would land ahead of buffered text.
    RunWriter writer(result);
    for (i32 i = 0; i < count; ++i) decoder.Step(u8(bytes[i]), false, writer);
  }
  decoder.Finish(result);
  return result;
}

MxBufferA ToUtf8Bytes(const MxStringW& text) {
  // Each UTF-16 unit takes at most three bytes (a surrogate pair four for its two units).
  MxBufferA bytes;
  const i32 n = text.Length();
  bytes.Reserve(n * 3 + 32, false);
  char* out = bytes.Data();
  const char16_t* in = text.Text();
  i32 size = 0;
  for (i32 i = 0; i < n; ++i) {
    u32 c = in[i];
    // D83D DE00 joins to 0x1F600. A high surrogate in last place fails the i + 1 < n test and is
    // replaced below.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00u);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = Replacement;
    }
    if (c < 0x80) {
      out[size++] = char(c);
    } else if (c < 0x800) {
      out[size++] = char(0xC0 | (c >> 6));
      out[size++] = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out[size++] = char(0xE0 | (c >> 12));
      out[size++] = char(0x80 | ((c >> 6) & 0x3F));
      out[size++] = char(0x80 | (c & 0x3F));
    } else {
      // Three groups of six bits follow the lead: U+1F600 becomes F0 9F 98 80.
      out[size++] = char(0xF0 | (c >> 18));
      out[size++] = char(0x80 | ((c >> 12) & 0x3F));
      out[size++] = char(0x80 | ((c >> 6) & 0x3F));
      out[size++] = char(0x80 | (c & 0x3F));
    }
  }
  bytes.Terminate(size);
  return bytes;
}

}  // namespace zem
