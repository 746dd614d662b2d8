#include "gui/notation.h"

#include <algorithm>
#include <vector>

namespace zem::gui {

namespace {

// By side (black 0, red 1), then type: pawn, knight, cannon, rook, advisor, bishop, king.
constexpr const char* PieceNames[2][7] = {
    {"卒", "马", "炮", "车", "士", "象", "将"},
    {"兵", "马", "炮", "车", "仕", "相", "帅"},
};
// Red writes files and steps in Chinese numerals, black in full-width digits.
constexpr const char* Numerals[2][10] = {
    {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"},
    {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"},
};
constexpr const char* Forward = "进";
constexpr const char* Backward = "退";
constexpr const char* Sideways = "平";

// Files counted from the mover's right hand: red sits at rank 0 with file i on its right,
// black faces it with file a on its right.
int FileNumber(int square, Side side) { return side == Red ? LastFile + 1 - fileOf(square) : fileOf(square) - FirstFile + 1; }

// How far up the board from the mover's side: red's back rank is the last internal rank.
int Advance(int square, Side side) { return side == Red ? LastRank - rankOf(square) : rankOf(square) - FirstRank; }

bool MovesStraight(PieceType type) {
  return type == PawnType || type == CannonType || type == RookType || type == KingType;
}

// The mover's pieces of that type on that file, most advanced first.
std::vector<int> LikePiecesOnFile(const Position& position, Side side, PieceType type, int file) {
  std::vector<int> squares;
  for (int rank = FirstRank; rank <= LastRank; ++rank) {
    const int square = squareAt(rank, file);
    const Piece piece = position.board[square];
    if (piece != 0 && pieceSideOf[piece] == side && pieceTypeOf[piece] == type) squares.push_back(square);
  }
  std::sort(squares.begin(), squares.end(), [&](int a, int b) { return Advance(a, side) > Advance(b, side); });
  return squares;
}

// 前 and 后 for two, 前 中 后 for three, and counted from the front for four or five.
std::string PlaceOnFile(std::size_t index, std::size_t count) {
  if (index == 0) return "前";
  if (index + 1 == count && count <= 3) return "后";
  if (count == 3) return "中";
  return Numerals[Red][index + 1];
}

}  // namespace

std::string ChineseMoveName(const Position& position, Move move) {
  const int from = fromSquare(move);
  const int to = toSquare(move);
  if (!inBoard[from] || !inBoard[to]) return {};
  const Piece piece = position.board[from];
  const Side side = position.side();
  if (piece == 0 || pieceSideOf[piece] != side) return {};
  const PieceType type = pieceTypeOf[piece];

  std::string name;
  // Advisors and bishops need no place on the file: of two on one file, one can only advance
  // and the other only retreat.
  const bool canBeTandem = type != AdvisorType && type != BishopType && type != KingType;
  const std::vector<int> tandem = canBeTandem ? LikePiecesOnFile(position, side, type, fileOf(from)) : std::vector<int>{};
  if (tandem.size() >= 2) {
    const std::size_t index = std::find(tandem.begin(), tandem.end(), from) - tandem.begin();
    name += PlaceOnFile(index, tandem.size());
    // Pawns doubled on another file as well: the file takes the piece's place in the name.
    bool otherDoubledFile = false;
    if (type == PawnType) {
      for (int file = FirstFile; file <= LastFile; ++file) {
        if (file != fileOf(from) && LikePiecesOnFile(position, side, type, file).size() >= 2) otherDoubledFile = true;
      }
    }
    name += otherDoubledFile ? Numerals[side][FileNumber(from, side)] : PieceNames[side][type];
  } else {
    name += PieceNames[side][type];
    name += Numerals[side][FileNumber(from, side)];
  }

  const int gain = Advance(to, side) - Advance(from, side);
  if (gain == 0) {
    name += Sideways;
    name += Numerals[side][FileNumber(to, side)];
    return name;
  }
  name += gain > 0 ? Forward : Backward;
  // Straight movers count their steps, the others name the file they land on.
  name += MovesStraight(type) ? Numerals[side][std::abs(gain)] : Numerals[side][FileNumber(to, side)];
  return name;
}

std::string ChineseMoveName(std::string_view fen, std::string_view move) {
  Position position;
  position.loadFen(fen);
  return ChineseMoveName(position, textToMove(move));
}

}  // namespace zem::gui
