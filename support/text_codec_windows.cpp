/*
 * Converts text between UTF-16 and the bytes of a Windows code page. The default page is first
 * resolved to the system's own. When whole strings turn out to be UTF-8, the UTF-8 routines take
 * over; otherwise the system is called twice, once for the size and once for the text. A failed
 * conversion adds nothing. The chunk decoder carries at most one byte from call to call.
 */
#include "support/text_codec.h"

#include <windows.h>

#include <vector>

namespace zem {

namespace {

u32 SystemPage(u32 codePage) { return codePage == DefaultCodePage ? GetACP() : codePage; }

// The system's decoding of count bytes (none of them zero); empty when it fails.
void AppendDecoded(const char* bytes, i32 count, u32 codePage, MxStringW& out) {
  // The system takes a count of -1 as "up to the terminator" and refuses 0, so neither may reach
  // it.
  if (count < 1) return;
  const int wide = MultiByteToWideChar(codePage, 0, bytes, count, nullptr, 0);
  if (wide <= 0) return;
  std::vector<wchar_t> text(static_cast<std::size_t>(wide));
  if (MultiByteToWideChar(codePage, 0, bytes, count, text.data(), wide) != wide) return;
  out.Append(reinterpret_cast<const char16_t*>(text.data()), wide);
}

}  // namespace

bool IsUtf8CodePage(u32 codePage) { return SystemPage(codePage) == Utf8CodePage; }

MxStringW FromCodePage(const char* bytes, i32 count, u32 codePage) {
  if (IsUtf8CodePage(codePage)) return FromUtf8(bytes, count);
  MxStringW result;
  if (bytes == nullptr || count < 1) return result;
  AppendDecoded(bytes, count, SystemPage(codePage), result);
  return result;
}

MxBufferA ToCodePage(const MxStringW& text, u32 codePage) {
  if (IsUtf8CodePage(codePage)) return ToUtf8Bytes(text);
  MxBufferA bytes;
  const u32 page = SystemPage(codePage);
  const auto* wide = reinterpret_cast<const wchar_t*>(text.Text());
  const int size =
      text.Length() > 0 ? WideCharToMultiByte(page, 0, wide, text.Length(), nullptr, 0, nullptr, nullptr) : 0;
  bytes.Reserve(size + 32, false);
  const int written =
      size > 0 ? WideCharToMultiByte(page, 0, wide, text.Length(), bytes.Data(), size, nullptr, nullptr) : 0;
  // Given an explicit length the system writes no terminator, so it is added here, at 0 for an
  // empty or failed text.
  bytes.Terminate(written > 0 ? written : 0);
  return bytes;
}

void CodePageChunkDecoder::DecodeOther(const char* bytes, i32 count, MxStringW& out) {
  const u32 page = SystemPage(codePage);
  std::vector<char> run;
  run.reserve(std::size_t(count) + 1);
  if (carried > 0) run.push_back(carriedByte);
  carried = 0;
  for (i32 i = 0; i < count; ++i) {
    if (bytes[i] != 0) run.push_back(bytes[i]);
  }
  // A double-byte character whose second byte is still on its way: its lead byte waits for it.
  std::size_t whole = 0;
  while (whole < run.size()) {
    const bool lead = IsDBCSLeadByteEx(page, BYTE(run[whole])) != 0;
    if (lead && whole + 1 == run.size()) break;
    whole += lead ? 2 : 1;
  }
  // Only a lead byte in last place stops the walk early, so a single byte is left over; the next
  // call puts it before its own bytes.
  if (whole < run.size()) {
    carriedByte = run.back();
    carried = 1;
  }
  AppendDecoded(run.data(), i32(whole), page, out);
}

}  // namespace zem
