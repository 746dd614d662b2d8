#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "board/position.h"
#include "board/tables.h"

namespace zem {

namespace {

struct PieceLetter {
  char letter;
  PieceKind kind;
};

// Searched in this order; "E" and "H" are the other names of bishop and knight.
constexpr PieceLetter pieceLetters[] = {
    {'P', 7}, {'A', 11}, {'B', 12}, {'E', 12}, {'N', 8}, {'H', 8}, {'C', 9}, {'R', 10}, {'K', 13},
    {'p', 0}, {'a', 4},  {'b', 5},  {'e', 5},  {'n', 1}, {'h', 1}, {'c', 2}, {'r', 3},  {'k', 6},
};

// By type: the first piece number within a side, the most pieces placed, the placement bit.
constexpr i32 firstIndexOfType[7] = {PawnBase, KnightBase, CannonBase, RookBase, AdvisorBase, BishopBase, KingIndex};
constexpr i32 maxCountOfType[7] = {5, 2, 2, 2, 2, 2, 1};
constexpr u8 placementBitOfType[7] = {8, 1, 1, 1, 2, 4, 16};

// Where each type may stand, drawn for black (red reads it through the half-turn): 1 knight,
// cannon and rook anywhere; 2 advisor points; 4 bishop points; 8 pawn squares; 16 palace.
constexpr std::array<u8, 256> placementMask = [] {
  std::array<u8, 256> t{};
  for (i32 s = 0; s < 256; ++s) {
    if (!inBoard[s]) continue;
    const i32 r = rankOf(s);
    const i32 f = fileOf(s);
    u8 bits = 1;
    if (r <= 5 && f >= 6 && f <= 8) bits |= 16;
    if ((r == 3 || r == 5) && (f == 6 || f == 8)) bits |= 2;
    if (r == 4 && f == 7) bits |= 2;
    if ((r == 3 || r == 7) && (f == 5 || f == 9)) bits |= 4;
    if (r == 5 && (f == 3 || f == 7 || f == 11)) bits |= 4;
    if ((r == 6 || r == 7) && (f & 1) == 1) bits |= 8;
    if (r >= 8) bits |= 8;
    t[s] = bits;
  }
  return t;
}();

bool mayStand(PieceKind kind, Square square) {
  const i32 type = kind % 7;
  const Square seen = kind >= 7 ? flipSquare(square) : square;
  return (placementMask[seen] & placementBitOfType[type]) != 0;
}

// Why a character of the placement field placed no piece.
enum class FenDrop { NotAPiece, PastTheRank, Unreachable, Surplus };

// Reports each character of the placement field that placed no piece, with the square it
// would have stood on.
template <typename Char, typename Dropped>
void readFen(Position& pos, std::basic_string_view<Char> text, const Dropped& dropped) {
  pos.sideToMove = Red;
  std::memset(pos.board, 0, sizeof pos.board);
  std::memset(pos.pieceSquare, 0, sizeof pos.pieceSquare);
  pos.key = 0;
  pos.lock[0] = pos.lock[1] = 0;
  std::memset(pos.rankBits, 0, sizeof pos.rankBits);
  std::memset(pos.fileBits, 0, sizeof pos.fileBits);
  pos.materialBits[0] = pos.materialBits[1] = 0;
  pos.sideScore[0] = pos.sideScore[1] = 0;
  pos.reservedEval[0] = pos.reservedEval[1] = 0;

  i32 placed[PieceKindCount] = {};
  bool filled[256] = {};
  i32 rowBase = 48;
  i32 file = 3;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    const Char c = text[i];
    if (c == Char(' ')) break;
    if (c == Char('/')) {
      if (rowBase + 16 > 192) break;
      rowBase += 16;
      file = 3;
      continue;
    }
    if (c >= Char('1') && c <= Char('9')) {
      file += static_cast<i32>(c - Char('0'));
      if (file > 11) file = 11;
      continue;
    }
    if (file > 11) {
      dropped(FenDrop::PastTheRank, c, rowBase + 11);
      continue;
    }
    const PieceLetter* found = nullptr;
    for (const PieceLetter& l : pieceLetters) {
      if (c == Char(l.letter)) {
        found = &l;
        break;
      }
    }
    if (found == nullptr) {
      dropped(FenDrop::NotAPiece, c, rowBase + file);
      continue;
    }
    const PieceKind kind = found->kind;
    const i32 type = kind % 7;
    if (placed[kind] < maxCountOfType[type]) {
      const Piece piece = sidePieceBase(kind >= 7 ? Red : Black) + firstIndexOfType[type] + placed[kind];
      const Square square = rowBase + file;
      if (mayStand(kind, square) && !filled[square]) {
        pos.placePiece(square, piece, false);
        filled[square] = true;
        ++placed[kind];
      } else {
        // A square filled twice: the clamped file of a rank that ran past nine squares.
        dropped(filled[square] ? FenDrop::PastTheRank : FenDrop::Unreachable, c, square);
      }
    } else {
      dropped(FenDrop::Surplus, c, rowBase + file);
    }
    ++file;
  }
  // The side character follows the one that ended the board field.
  if (i + 1 < text.size() && text[i + 1] == Char('b')) {
    pos.sideToMove = Black;
    pos.key ^= sideKey();
    pos.lock[0] ^= sideLock(0);
    pos.lock[1] ^= sideLock(1);
  }
  pos.startHistory();
}

template <typename Char>
void readFen(Position& pos, std::basic_string_view<Char> text) {
  readFen(pos, text, [](FenDrop, Char, i32) {});
}

// "e5": the square as move text names it.
std::string squareText(i32 square) {
  return {static_cast<char>('a' + fileOf(square) - FirstFile), static_cast<char>('0' + LastRank - rankOf(square))};
}

std::string dropText(FenDrop why, char32_t c, i32 square) {
  const std::string letter = c >= 0x21 && c < 0x7f ? std::string(1, static_cast<char>(c)) : "?";
  const std::string rank(1, static_cast<char>('0' + LastRank - rankOf(square)));
  switch (why) {
    case FenDrop::NotAPiece:
      return "'" + letter + "' is no piece letter";
    case FenDrop::PastTheRank:
      return "rank " + rank + " has more than nine squares";
    case FenDrop::Unreachable:
      return "'" + letter + "' on " + squareText(square) + " stands where it can never be";
    case FenDrop::Surplus:
      return "'" + letter + "' on " + squareText(square) + " is one more than a side has";
  }
  return "";
}

// Kings on one file with nothing between them: the side to move could take a king.
bool kingsFace(const Position& pos) {
  const i32 red = pos.pieceSquare[kingPiece(Red)];
  const i32 black = pos.pieceSquare[kingPiece(Black)];
  if (red == 0 || black == 0 || fileOf(red) != fileOf(black)) return false;
  for (i32 s = std::min(red, black) + 16; s < std::max(red, black); s += 16) {
    if (pos.board[s] != 0) return false;
  }
  return true;
}

template <typename Char>
std::string faultOf(std::basic_string_view<Char> text) {
  auto scratch = std::make_unique<Position>();
  std::string fault;
  readFen(*scratch, text, [&fault](FenDrop why, Char c, i32 square) {
    if (fault.empty()) fault = dropText(why, static_cast<char32_t>(c), square);
  });
  if (fault.empty() && kingsFace(*scratch)) {
    fault = std::string("the kings face each other on file ") +
            static_cast<char>('a' + fileOf(scratch->pieceSquare[kingPiece(Red)]) - FirstFile);
  }
  return fault;
}

}  // namespace

void Position::loadFen(std::string_view text) { readFen(*this, text); }

std::string fenFault(std::string_view text) { return faultOf(text); }
std::string fenFault(std::u16string_view text) { return faultOf(text); }

std::string fenOf(const Position& pos) {
  constexpr char letters[PieceKindCount + 1] = "pncrabkPNCRABK";
  std::string text;
  for (i32 rank = FirstRank; rank <= LastRank; ++rank) {
    i32 empty = 0;
    for (i32 file = FirstFile; file <= LastFile; ++file) {
      const Piece p = pos.board[squareAt(rank, file)];
      if (p == 0) {
        ++empty;
        continue;
      }
      if (empty > 0) text += static_cast<char>('0' + empty);
      empty = 0;
      text += letters[pieceKindOf[p]];
    }
    if (empty > 0) text += static_cast<char>('0' + empty);
    if (rank < LastRank) text += '/';
  }
  text += pos.sideToMove == Black ? " b - - 0 1" : " w - - 0 1";
  return text;
}
void Position::loadFen(std::u16string_view text) { readFen(*this, text); }

}  // namespace zem
