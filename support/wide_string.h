#pragma once

#include <iosfwd>
#include <string>

#include "support/fixed_pool.h"
#include "support/int_types.h"

namespace zem {

// Units a block must hold for a request of n units: the smallest of 32, 64, 128, 256, 512 that
// fits, and above 512 the request rounded up to a multiple of 512.
constexpr i32 CapacityForUnits(i32 n) {
  if (n <= 32) return 32;
  if (n <= 64) return 64;
  if (n <= 128) return 128;
  if (n <= 256) return 256;
  if (n <= 512) return 512;
  return (n + 511) / 512 * 512;
}

// Every block ends in four zero units after the units in use, so the text is always terminated.
constexpr i32 TerminatorUnits = 4;

// A storage block of text units (char16_t for text, char for encoded bytes). Blocks up to 512 units
// come from the process-wide pools, larger ones from the heap. Every buffer holds a block, even
// an empty one, so the text pointer is never null.
template <typename Unit>
class MxBuffer {
 public:
  MxBuffer();
  ~MxBuffer();
  MxBuffer(const MxBuffer& other);
  MxBuffer& operator=(const MxBuffer& other);
  MxBuffer(MxBuffer&& other) noexcept;
  MxBuffer& operator=(MxBuffer&& other) noexcept;
  void Swap(MxBuffer& other) noexcept;

  // Makes room for n units; a new block is taken only when n exceeds the capacity, and with keep
  // the units in use are copied into it. size becomes at least n.
  void Reserve(i32 n, bool keep);
  // Writes the terminator at n clamped to 0..size; returns that index.
  i32 Terminate(i32 n);

  Unit* Data() { return data; }
  const Unit* Data() const { return data; }
  i32 Size() const { return size; }
  i32 Capacity() const { return capacity; }
  // Units before the first zero unit.
  i32 TextLength() const;

 private:
  // Shown in place of the text when an object is handed to a printf-like function by mistake.
  const Unit* guard;
  Unit* data;
  i32 size;
  i32 capacity;
};

using MxBufferW = MxBuffer<char16_t>;
using MxBufferA = MxBuffer<char>;
extern template class MxBuffer<char16_t>;
extern template class MxBuffer<char>;

// The wide (UTF-16) white space of the C library's wide classification.
bool IsWideSpace(char16_t c);

// The UTF-16 string that holds all text in the engine. Indexes are character indexes from 0;
// NotFound (-1) is the answer of the searches when nothing is found.
class MxStringW {
 public:
  static constexpr i32 NotFound = -1;

  MxStringW();
  // Implicit so that protocol words can be passed as u"..." literals.
  MxStringW(const char16_t* text);  // NOLINT(google-explicit-constructor)
  MxStringW(const char16_t* text, i32 count);
  MxStringW(const MxStringW& other);
  MxStringW(MxStringW&& other) noexcept;
  MxStringW& operator=(const MxStringW& other);
  MxStringW& operator=(MxStringW&& other) noexcept;
  MxStringW& operator=(const char16_t* text);
  ~MxStringW() = default;

  // Plain 7-bit text (protocol words, file names built in code); other bytes become U+FFFD.
  static MxStringW FromAscii(const char* text);

  const char16_t* Text() const { return buffer.Data(); }
  i32 Length() const { return length; }
  bool IsEmpty() const { return length == 0; }
  i32 Size() const { return buffer.Size(); }
  i32 Capacity() const { return buffer.Capacity(); }
  // The character at i, or 0 outside 0..Length()-1.
  char16_t At(i32 i) const { return i >= 0 && i < length ? buffer.Data()[i] : u'\0'; }
  char16_t operator[](i32 i) const { return At(i); }

  // n < 0: the characters before the first zero; otherwise min(n, Size()).
  void SetLength(i32 n);
  void Assign(const MxStringW& other);
  void Assign(const char16_t* text);
  void Assign(const char16_t* text, i32 count);
  void Append(const MxStringW& other);
  void Append(const char16_t* text);
  void Append(const char16_t* text, i32 count);
  void Append(char16_t c);
  void AppendAscii(const char* text);
  void AppendInt(i32 value);
  void AppendInt64(i64 value);
  void Clear() { SetLength(0); }

  // Case-insensitive comparison: 0 when equal, negative or positive like a three-way compare.
  int CompareNoCase(const char16_t* text) const;
  bool EqualsNoCase(const char16_t* text) const { return CompareNoCase(text) == 0; }
  bool operator==(const MxStringW& other) const;
  bool operator==(const char16_t* text) const;

  void MakeLower();
  void TrimRight();
  void TrimLeft();
  void Trim();

  i32 Find(const char16_t* text, i32 start = 0) const;
  i32 FindNoCase(const char16_t* text, i32 start = 0) const;
  i32 FindOneOf(const char16_t* characters, i32 start = 0) const;
  i32 ReverseFind(char16_t c) const;

  MxStringW Mid(i32 start, i32 count) const;
  MxStringW Mid(i32 start) const;
  MxStringW Left(i32 count) const;
  // Removes up to count characters from start; returns the new length.
  i32 Delete(i32 start, i32 count);
  void Fill(char16_t c, i32 count);

  // Base-10 value with leading white space and a sign allowed, stopping at the first non-digit;
  // 0 without digits; saturates at the 32-bit limits.
  i32 ToInt() const;
  static MxStringW FromInt(i32 value);
  static MxStringW FromInt64(i64 value);

  // Replaces the text by its absolute, normalised path (relative texts are taken against the
  // current directory; the file need not exist). filePart gets the index of the file name, or
  // NotFound when the path ends in a separator. On failure the text is kept and false returned.
  // The system's paths: "/" on Linux; drive letters, "\" and "/" on Windows (system_paths.h).
  bool MakeFullPath(i32& filePart);
  // TrimRight, then make the text end in exactly one separator (an empty text becomes one): "/"
  // on Linux; on Windows "\", a final "/" becoming "\".
  void EnsureTrailingSeparator();

  // Takes the next line (up to a line feed, without a carriage return before it) off the front.
  bool SplitLine(MxStringW& line, bool trim, bool acceptEmpty);
  // Takes the next token (up to any of the separators) off the front.
  bool SplitToken(const char16_t* separators, MxStringW& token, bool trim, bool acceptEmpty);

  // UTF-8 form, for tests, file names and diagnostics.
  std::string ToUtf8() const;

 private:
  MxBufferW buffer;
  i32 length = 0;
};

// Readable test failures and diagnostics.
std::ostream& operator<<(std::ostream& out, const MxStringW& text);

}  // namespace zem
