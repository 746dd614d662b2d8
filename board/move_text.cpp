/*
 * Converts moves to and from four-character text; the two directions use inverse arithmetic, so a
 * move between playing squares survives a round trip, and both textToMove overloads share one
 * template.
 */
#include "board/position.h"

namespace zem {

namespace {

// File letter "a" + (file - 3) and rank digit "0" + (12 - rank), red's back rank being "0".
template <typename Char>
Move readMove(std::basic_string_view<Char> text) {
  if (text.size() < 4) return NoMove;
  Square squares[2];
  for (i32 k = 0; k < 2; ++k) {
    const Char letter = text[2 * k];
    const Char digit = text[2 * k + 1];
    // These bounds keep the file within 3..11 and the rank within 3..12: "h2" gives file 7 + 3 =
    // 10 and rank 12 - 2 = 10.
    if (letter < Char('a') || letter > Char('i') || digit < Char('0') || digit > Char('9')) return NoMove;
    squares[k] = squareAt(12 - static_cast<i32>(digit - Char('0')), static_cast<i32>(letter - Char('a')) + 3);
  }
  return squaresToMove(squares[0], squares[1]);
}

}  // namespace

std::string moveToText(Move move) {
  std::string text(4, ' ');
  const Square squares[2] = {fromSquare(move), toSquare(move)};
  for (i32 k = 0; k < 2; ++k) {
    text[2 * k] = static_cast<char>('a' + fileOf(squares[k]) - 3);
    text[2 * k + 1] = static_cast<char>('0' + 12 - rankOf(squares[k]));
  }
  return text;
}

Move textToMove(std::string_view text) { return readMove(text); }
Move textToMove(std::u16string_view text) { return readMove(text); }

}  // namespace zem
