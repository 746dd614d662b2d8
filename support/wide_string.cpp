/*
 * Implements a growable block of text units and the UTF-16 string built on it. The buffer knows
 * its block, the units opened for use (size) and the room it was taken with (capacity); the string
 * adds the length of its text. Changes that may grow the text follow one order: Reserve, write the
 * units, set length, Terminate. Reserve can move the block, so pointers into it must be fetched
 * again afterwards. The splitting methods consume the string from the front, using the searches,
 * Assign and Delete.
 */
#include "support/wide_string.h"

#include <climits>
#include <cstring>
#include <ostream>
#include <string>

#include "support/text_codec.h"

namespace zem {

namespace {

template <typename Unit>
constexpr const Unit* GuardText();
template <>
constexpr const char16_t* GuardText<char16_t>() {
  return u"ZEM NeverEnterHere, check your printf-like method";
}
template <>
constexpr const char* GuardText<char>() {
  return "ZEM NeverEnterHere, check your printf-like method";
}

// The capacity counts text units only; the buffer also writes TerminatorUnits more behind them, so
// the block has to have room for both.
template <typename Unit>
Unit* TakeUnits(i32 capacity) {
  return static_cast<Unit*>(TakeBlock(sizeof(Unit), capacity));
}

template <typename Unit>
void WriteTerminator(Unit* at) {
  for (i32 i = 0; i < TerminatorUnits; ++i) at[i] = Unit(0);
}

i32 WideLength(const char16_t* text) {
  i32 n = 0;
  while (text[n] != u'\0') ++n;
  return n;
}

// Folds A to Z alone, so comparisons that ignore case still tell accented or Greek capitals from
// their small letters.
char16_t FoldCase(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; }

bool Contains(const char16_t* characters, char16_t c) {
  for (const char16_t* p = characters; *p != u'\0'; ++p) {
    if (*p == c) return true;
  }
  return false;
}

}  // namespace

// ---- MxBuffer ----

template <typename Unit>
MxBuffer<Unit>::MxBuffer() : guard(GuardText<Unit>()), data(TakeUnits<Unit>(32)), size(32), capacity(32) {
  // The first block starts all zero, so reading up to its size never meets stale units.
  std::memset(data, 0, sizeof(Unit) * std::size_t(capacity + TerminatorUnits));
}

template <typename Unit>
MxBuffer<Unit>::~MxBuffer() {
  // A block goes back with the unit size and capacity it was taken with, so data and capacity must
  // always change together.
  GiveBackBlock(sizeof(Unit), capacity, data);
}

template <typename Unit>
MxBuffer<Unit>::MxBuffer(const MxBuffer& other) : MxBuffer() {
  Reserve(other.size, false);
  std::memcpy(data, other.data, sizeof(Unit) * std::size_t(other.size + TerminatorUnits));
  size = other.size;
}

template <typename Unit>
MxBuffer<Unit>& MxBuffer<Unit>::operator=(const MxBuffer& other) {
  if (this != &other) {
    Reserve(other.size, false);
    std::memcpy(data, other.data, sizeof(Unit) * std::size_t(other.size + TerminatorUnits));
    // Reserve never lowers size. A buffer of size 100 that copies one of size 40 would stay at 100
    // without this line.
    size = other.size;
  }
  return *this;
}

// Delegating to the default constructor first gives this buffer a block to trade, so the
// moved-from one ends with a valid empty block.
template <typename Unit>
MxBuffer<Unit>::MxBuffer(MxBuffer&& other) noexcept : MxBuffer() {
  Swap(other);
}

template <typename Unit>
MxBuffer<Unit>& MxBuffer<Unit>::operator=(MxBuffer&& other) noexcept {
  // The old block passes to the other buffer, which gives it back when it is destroyed.
  Swap(other);
  return *this;
}

template <typename Unit>
void MxBuffer<Unit>::Swap(MxBuffer& other) noexcept {
  std::swap(data, other.data);
  std::swap(size, other.size);
  std::swap(capacity, other.capacity);
}

// Growth goes by capacity steps: a request for 100 units on a block of 32 takes one of 128 and
// sets size to 100; a later request for 120 only raises size.
template <typename Unit>
void MxBuffer<Unit>::Reserve(i32 n, bool keep) {
  if (n < 0) n = 0;
  if (n <= capacity) {
    if (n > size) size = n;
  } else {
    const i32 newCapacity = CapacityForUnits(n);
    Unit* block = TakeUnits<Unit>(newCapacity);
    if (keep) std::memcpy(block, data, sizeof(Unit) * std::size_t(size));
    // The old block is released only after its units are copied, and before capacity is
    // overwritten, since its own capacity is needed here.
    GiveBackBlock(sizeof(Unit), capacity, data);
    data = block;
    capacity = newCapacity;
    size = n;
  }
  // These zeros stand at size, not at the end of the text. Units newly opened before them hold
  // leftovers until the caller writes them and calls Terminate.
  WriteTerminator(data + size);
}

template <typename Unit>
i32 MxBuffer<Unit>::Terminate(i32 n) {
  if (n < 0) n = 0;
  if (n > size) n = size;
  // size stays unchanged, so the room behind n remains usable. With n equal to size the zeros fall
  // into the spare units behind it.
  WriteTerminator(data + n);
  return n;
}

template <typename Unit>
i32 MxBuffer<Unit>::TextLength() const {
  i32 n = 0;
  while (n < size && data[n] != Unit(0)) ++n;
  return n;
}

// The member definitions live in this source file, so other files can link only against the two
// unit types instantiated here.
template class MxBuffer<char16_t>;
template class MxBuffer<char>;

// ---- white space ----

bool IsWideSpace(char16_t c) {
  if (c == u' ' || (c >= u'\t' && c <= u'\r')) return true;
  switch (c) {
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      // U+2000 to U+200A count as one run; the zero-width space U+200B lies just past it and is
      // not included.
      return c >= 0x2000 && c <= 0x200A;
  }
}

// ---- MxStringW: construction and assignment ----

MxStringW::MxStringW() = default;

MxStringW::MxStringW(const char16_t* text) { Assign(text); }

MxStringW::MxStringW(const char16_t* text, i32 count) { Append(text, count); }

MxStringW::MxStringW(const MxStringW& other) { Append(other.Text(), other.length); }

MxStringW::MxStringW(MxStringW&& other) noexcept : buffer(std::move(other.buffer)), length(other.length) {
  other.length = 0;
  other.buffer.Terminate(0);
}

MxStringW& MxStringW::operator=(const MxStringW& other) {
  Assign(other);
  return *this;
}

MxStringW& MxStringW::operator=(MxStringW&& other) noexcept {
  if (this != &other) {
    buffer.Swap(other.buffer);
    std::swap(length, other.length);
  }
  return *this;
}

MxStringW& MxStringW::operator=(const char16_t* text) {
  Assign(text);
  return *this;
}

MxStringW MxStringW::FromAscii(const char* text) {
  MxStringW result;
  result.AppendAscii(text);
  return result;
}

void MxStringW::SetLength(i32 n) {
  if (n < 0) {
    length = buffer.TextLength();
  } else {
    // n may exceed the present length; the units already in the buffer up to n then become part of
    // the text.
    length = n < buffer.Size() ? n : buffer.Size();
  }
  buffer.Terminate(length);
}

void MxStringW::Assign(const MxStringW& other) {
  if (this == &other) return;
  Assign(other.Text(), other.length);
}

void MxStringW::Assign(const char16_t* text) {
  if (text == Text()) return;  // this string's own storage
  Assign(text, text == nullptr ? 0 : WideLength(text));
}

void MxStringW::Assign(const char16_t* text, i32 count) {
  // The whole text assigned to itself needs no work. A smaller count goes on to the in-place
  // branch and shortens the string.
  if (text == Text() && count >= length) return;
  if (text == nullptr || count < 1) {
    SetLength(0);
    return;
  }
  // The text may lie inside this string's own block (a part of it): move it down in place.
  const char16_t* begin = Text();
  if (text >= begin && text < begin + buffer.Size()) {
    const i32 room = i32(begin + buffer.Size() - text);
    if (count > room) count = room;
    // Source and target can overlap, which memcpy does not allow. On "abcdef", assigning 3 units
    // from Text() + 2 leaves "cde".
    std::memmove(buffer.Data(), text, sizeof(char16_t) * std::size_t(count));
    length = count;
    buffer.Terminate(length);
    return;
  }
  buffer.Reserve(count, false);
  std::memcpy(buffer.Data(), text, sizeof(char16_t) * std::size_t(count));
  length = count;
  buffer.Terminate(length);
}

void MxStringW::Append(const MxStringW& other) { Append(other.Text(), other.length); }

void MxStringW::Append(const char16_t* text) {
  if (text == nullptr) return;
  Append(text, WideLength(text));
}

void MxStringW::Append(const char16_t* text, i32 count) {
  if (text == nullptr || count < 1) return;
  const char16_t* begin = Text();
  if (text >= begin && text < begin + buffer.Size()) {
    // Appending a part of itself: the block may move, so copy the part first.
    const MxStringW copy(text, count);
    // The copy lies outside this block, so the nested call takes the ordinary path below and does
    // not recurse again.
    Append(copy.Text(), count);
    return;
  }
  // keep must be true here: if a larger block is taken, the existing text has to move along before
  // the new units are placed behind it.
  buffer.Reserve(length + count, true);
  std::memcpy(buffer.Data() + length, text, sizeof(char16_t) * std::size_t(count));
  length += count;
  buffer.Terminate(length);
}

void MxStringW::Append(char16_t c) { Append(&c, 1); }

void MxStringW::AppendAscii(const char* text) {
  if (text == nullptr) return;
  const i32 count = i32(std::strlen(text));
  if (count < 1) return;
  buffer.Reserve(length + count, true);
  char16_t* out = buffer.Data() + length;
  for (i32 i = 0; i < count; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Replacement goes byte by byte, so count stays exact: a two-byte UTF-8 letter becomes two
    // U+FFFD.
    out[i] = byte < 0x80 ? char16_t(byte) : char16_t(0xFFFD);
  }
  length += count;
  buffer.Terminate(length);
}

void MxStringW::AppendInt(i32 value) { AppendInt64(value); }

void MxStringW::AppendInt64(i64 value) {
  // Digits are taken from the magnitude as unsigned, so the smallest value has no overflow.
  char16_t digits[24];
  i32 n = 0;
  u64 magnitude = value < 0 ? u64(0) - u64(value) : u64(value);
  // Testing after the first digit lets 0 produce "0". Digits arrive lowest first: -120 is gathered
  // as "021-" and then reversed.
  do {
    digits[n++] = char16_t(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[n++] = u'-';
  char16_t text[24];
  for (i32 i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
  Append(text, n);
}

MxStringW MxStringW::FromInt(i32 value) {
  MxStringW result;
  result.AppendInt(value);
  return result;
}

MxStringW MxStringW::FromInt64(i64 value) {
  MxStringW result;
  result.AppendInt64(value);
  return result;
}

// ---- comparison and case ----

int MxStringW::CompareNoCase(const char16_t* text) const {
  if (text == nullptr) text = u"";
  const char16_t* mine = Text();
  for (i32 i = 0;; ++i) {
    const char16_t a = i < length ? FoldCase(mine[i]) : u'\0';
    // Reading text[i] cannot pass its terminator, because a zero on either side ends the loop.
    // "ab" against "abc" meets 0 and 'c' at index 2 and gives -1.
    const char16_t b = FoldCase(text[i]);
    if (a != b) return a < b ? -1 : 1;
    if (a == u'\0') return 0;
  }
}

bool MxStringW::operator==(const MxStringW& other) const {
  return length == other.length && std::memcmp(Text(), other.Text(), sizeof(char16_t) * std::size_t(length)) == 0;
}

bool MxStringW::operator==(const char16_t* text) const {
  if (text == nullptr) return length == 0;
  const char16_t* mine = Text();
  for (i32 i = 0; i < length; ++i) {
    // The explicit zero test matters when this string contains a zero itself: two equal zeros
    // would otherwise carry the loop past the end of text.
    if (text[i] == u'\0' || text[i] != mine[i]) return false;
  }
  return text[length] == u'\0';
}

void MxStringW::MakeLower() {
  char16_t* text = buffer.Data();
  for (i32 i = 0; i < length; ++i) text[i] = FoldCase(text[i]);
}

// ---- trimming ----

void MxStringW::TrimRight() {
  i32 end = length;
  while (end > 0 && IsWideSpace(Text()[end - 1])) --end;
  SetLength(end);
}

void MxStringW::TrimLeft() {
  i32 start = 0;
  while (start < length && IsWideSpace(Text()[start])) ++start;
  Delete(0, start);
}

void MxStringW::Trim() {
  // Cutting the right end first leaves fewer units for TrimLeft to move.
  TrimRight();
  TrimLeft();
}

// ---- searching ----

i32 MxStringW::Find(const char16_t* text, i32 start) const {
  // start may equal length, so an empty search text is found there; a longer one gives NotFound.
  if (text == nullptr || start < 0 || start > length) return NotFound;
  const i32 count = WideLength(text);
  const char16_t* mine = Text();
  for (i32 i = start; i + count <= length; ++i) {
    if (std::memcmp(mine + i, text, sizeof(char16_t) * std::size_t(count)) == 0) return i;
  }
  return NotFound;
}

i32 MxStringW::FindNoCase(const char16_t* text, i32 start) const {
  if (text == nullptr || start < 0 || start > length) return NotFound;
  const i32 count = WideLength(text);
  const char16_t* mine = Text();
  for (i32 i = start; i + count <= length; ++i) {
    i32 k = 0;
    while (k < count && FoldCase(mine[i + k]) == FoldCase(text[k])) ++k;
    if (k == count) return i;
  }
  return NotFound;
}

i32 MxStringW::FindOneOf(const char16_t* characters, i32 start) const {
  if (characters == nullptr || start < 0 || start > length) return NotFound;
  const char16_t* mine = Text();
  for (i32 i = start; i < length; ++i) {
    if (Contains(characters, mine[i])) return i;
  }
  return NotFound;
}

i32 MxStringW::ReverseFind(char16_t c) const {
  const char16_t* mine = Text();
  for (i32 i = length - 1; i >= 0; --i) {
    if (mine[i] == c) return i;
  }
  return NotFound;
}

// ---- pieces ----

MxStringW MxStringW::Mid(i32 start, i32 count) const {
  // A negative start is raised to 0 without shortening count: Mid(-2, 3) of "abcdef" is "abc".
  if (start < 0) start = 0;
  if (count < 1 || start >= length) return MxStringW();
  if (count > length - start) count = length - start;
  return MxStringW(Text() + start, count);
}

MxStringW MxStringW::Mid(i32 start) const { return Mid(start, length); }

MxStringW MxStringW::Left(i32 count) const { return Mid(0, count); }

i32 MxStringW::Delete(i32 start, i32 count) {
  if (start < 0) start = 0;
  if (count < 0) count = 0;
  if (start >= length || count == 0) return length;
  if (count > length - start) count = length - start;
  char16_t* text = buffer.Data();
  // Closes the gap with the tail: deleting 2 units at 1 from "abcdef" moves the 3 units "def" and
  // leaves "adef".
  std::memmove(text + start, text + start + count, sizeof(char16_t) * std::size_t(length - start - count));
  length -= count;
  buffer.Terminate(length);
  return length;
}

void MxStringW::Fill(char16_t c, i32 count) {
  // A zero character or a count below 1 leaves the old text as it is; it does not clear it.
  if (c == u'\0' || count < 1) return;
  buffer.Reserve(count, false);
  char16_t* text = buffer.Data();
  for (i32 i = 0; i < count; ++i) text[i] = c;
  length = count;
  buffer.Terminate(length);
}

// ---- numbers ----

i32 MxStringW::ToInt() const {
  const char16_t* text = Text();
  i32 i = 0;
  while (i < length && IsWideSpace(text[i])) ++i;
  bool negative = false;
  if (i < length && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  // Accumulate in 64 bits and stop growing once past the 32-bit range: the result saturates.
  constexpr i64 Limit = i64(INT32_MAX) + 1;
  i64 magnitude = 0;
  for (; i < length && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - u'0');
    if (magnitude > Limit) magnitude = Limit;
  }
  // Limit is 2147483648, one more than INT32_MAX, because the negative side reaches that far.
  // "-2147483648" and anything below give INT32_MIN, while a positive value at Limit is cut to
  // INT32_MAX.
  if (negative) return magnitude >= Limit ? INT32_MIN : i32(-magnitude);
  return magnitude > INT32_MAX ? INT32_MAX : i32(magnitude);
}

// ---- splitting ----

bool MxStringW::SplitLine(MxStringW& line, bool trim, bool acceptEmpty) {
  // Loops only to skip empty lines: without acceptEmpty, "a\r\n\r\nb" yields "a", then "b", then
  // false. A final line feed starts no further line. line must be a different string, since this
  // one is cut after the copy.
  for (;;) {
    if (IsEmpty()) {
      line.Clear();
      return false;
    }
    const i32 p = Find(u"\n");
    if (p == NotFound) {
      line.Assign(*this);
      Clear();
    } else {
      const i32 end = p > 0 && At(p - 1) == u'\r' ? p - 1 : p;
      line.Assign(Text(), end);
      Delete(0, p + 1);
    }
    if (trim) line.Trim();
    if (acceptEmpty || !line.IsEmpty()) return true;
  }
}

bool MxStringW::SplitToken(const char16_t* separators, MxStringW& token, bool trim, bool acceptEmpty) {
  for (;;) {
    if (IsEmpty()) {
      token.Clear();
      return false;
    }
    // Without separators the whole rest is one token. With "," and acceptEmpty, "a,,b" gives "a",
    // "" and "b", but "a," gives just "a", as nothing is left after the cut.
    const i32 p = separators == nullptr || separators[0] == u'\0' ? NotFound : FindOneOf(separators);
    if (p == NotFound) {
      token.Assign(*this);
      Clear();
    } else {
      token.Assign(Text(), p);
      Delete(0, p + 1);
    }
    if (trim) token.Trim();
    if (acceptEmpty || !token.IsEmpty()) return true;
  }
}

std::string MxStringW::ToUtf8() const {
  const MxBufferA bytes = ToUtf8Bytes(*this);
  // The bytes are taken up to the first zero, so text behind an embedded zero is not part of the
  // result.
  return std::string(bytes.Data(), std::size_t(bytes.TextLength()));
}

std::ostream& operator<<(std::ostream& out, const MxStringW& text) { return out << '"' << text.ToUtf8() << '"'; }

}  // namespace zem
