#include "gui/notation.h"

#include <algorithm>
#include <array>
#include <vector>

#include "board/movegen.h"
#include "book/game_reader.h"

namespace zem::gui {

namespace {

// By script, side (black 0, red 1), then type: pawn, knight, cannon, rook, advisor, bishop, king.
constexpr const char* PieceNames[2][2][7] = {
    {{"卒", "马", "炮", "车", "士", "象", "将"}, {"兵", "马", "炮", "车", "仕", "相", "帅"}},
    {{"卒", "馬", "砲", "車", "士", "象", "將"}, {"兵", "傌", "炮", "俥", "仕", "相", "帥"}},
};
constexpr char WxfLetters[7] = {'P', 'H', 'C', 'R', 'A', 'E', 'K'};
// Red writes files and steps in Chinese numerals, black in full-width digits.
constexpr const char* Numerals[2][10] = {
    {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"},
    {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"},
};
// By script.
constexpr const char* Forward[2] = {"进", "進"};
constexpr const char* Backward[2] = {"退", "退"};
constexpr const char* Sideways = "平";
constexpr const char* Rear[2] = {"后", "後"};

// Files counted from the mover's right hand: red sits at rank 0 with file i on its right,
// black faces it with file a on its right.
int FileNumber(int square, Side side) {
  return side == Red ? LastFile + 1 - fileOf(square) : fileOf(square) - FirstFile + 1;
}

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
std::string PlaceOnFile(std::size_t index, std::size_t count, Script script) {
  if (index == 0) return "前";
  if (index + 1 == count && count <= 3) return Rear[int(script)];
  if (count == 3) return "中";
  return Numerals[Red][index + 1];
}

// What a name starts from: the moving piece, and its place among like pieces on its file.
struct Mover {
  bool valid = false;
  int from = 0, to = 0;
  Side side = Red;
  PieceType type = PawnType;
  std::vector<int> tandem;  // the like pieces on its file, most advanced first; fewer than 2: alone
  std::size_t index = 0;    // its place among them
};

Mover MoverOf(const Position& position, Move move) {
  Mover mover;
  mover.from = fromSquare(move);
  mover.to = toSquare(move);
  if (!inBoard[mover.from] || !inBoard[mover.to]) return mover;
  const Piece piece = position.board[mover.from];
  mover.side = position.side();
  if (piece == 0 || pieceSideOf[piece] != mover.side) return mover;
  mover.type = pieceTypeOf[piece];
  mover.valid = true;
  // Advisors and bishops need no place on the file: of two on one file, one can only advance
  // and the other only retreat.
  if (mover.type != AdvisorType && mover.type != BishopType && mover.type != KingType) {
    mover.tandem = LikePiecesOnFile(position, mover.side, mover.type, fileOf(mover.from));
    mover.index = std::find(mover.tandem.begin(), mover.tandem.end(), mover.from) - mover.tandem.begin();
  }
  return mover;
}

}  // namespace

std::string ChineseMoveName(const Position& position, Move move, Script script) {
  const int written = int(script);
  const Mover mover = MoverOf(position, move);
  if (!mover.valid) return {};
  const int from = mover.from, to = mover.to;
  const Side side = mover.side;
  const PieceType type = mover.type;
  const std::vector<int>& tandem = mover.tandem;

  std::string name;
  if (tandem.size() >= 2) {
    const std::size_t index = mover.index;
    name += PlaceOnFile(index, tandem.size(), script);
    // Pawns doubled on another file as well: the file takes the piece's place in the name.
    bool otherDoubledFile = false;
    if (type == PawnType) {
      for (int file = FirstFile; file <= LastFile; ++file) {
        if (file != fileOf(from) && LikePiecesOnFile(position, side, type, file).size() >= 2) otherDoubledFile = true;
      }
    }
    name += otherDoubledFile ? Numerals[side][FileNumber(from, side)] : PieceNames[written][side][type];
  } else {
    name += PieceNames[written][side][type];
    name += Numerals[side][FileNumber(from, side)];
  }

  const int gain = Advance(to, side) - Advance(from, side);
  if (gain == 0) {
    name += Sideways;
    name += Numerals[side][FileNumber(to, side)];
    return name;
  }
  name += gain > 0 ? Forward[written] : Backward[written];
  // Straight movers count their steps, the others name the file they land on.
  name += MovesStraight(type) ? Numerals[side][std::abs(gain)] : Numerals[side][FileNumber(to, side)];
  return name;
}

std::string ChineseMoveName(std::string_view fen, std::string_view move, Script script) {
  Position position;
  position.loadFen(fen);
  return ChineseMoveName(position, textToMove(move), script);
}

std::string WxfMoveName(const Position& position, Move move) {
  const Mover mover = MoverOf(position, move);
  if (!mover.valid) return {};
  const int from = mover.from, to = mover.to;
  const Side side = mover.side;
  const PieceType type = mover.type;
  std::string name(1, WxfLetters[type]);
  if (mover.tandem.size() >= 2) {
    // Front and rear; the middle ones of three or more pawns by their place from the front.
    const std::size_t index = mover.index;
    name += index == 0 ? "+" : index + 1 == mover.tandem.size() ? "-" : std::to_string(index + 1);
  } else {
    name += std::to_string(FileNumber(from, side));
  }
  const int gain = Advance(to, side) - Advance(from, side);
  if (gain == 0) return name + "=" + std::to_string(FileNumber(to, side));
  name += gain > 0 ? "+" : "-";
  return name + std::to_string(MovesStraight(type) ? std::abs(gain) : FileNumber(to, side));
}

namespace {

// One spelling for every way of writing a name: simplified characters, plain digits, "=" for a
// traverse, WXF letters in capitals and the front or rear mark after the letter.
std::string Canonical(std::string_view word) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 35> Spellings{{
      {"傌", "马"}, {"馬", "马"}, {"俥", "车"}, {"車", "车"}, {"砲", "炮"}, {"帥", "帅"}, {"將", "将"},
      {"進", "进"}, {"後", "后"}, {"一", "1"},  {"二", "2"},  {"三", "3"},  {"四", "4"},  {"五", "5"},
      {"六", "6"},  {"七", "7"},  {"八", "8"},  {"九", "9"},  {"１", "1"},  {"２", "2"},  {"３", "3"},
      {"４", "4"},  {"５", "5"},  {"６", "6"},  {"７", "7"},  {"８", "8"},  {"９", "9"},  {".", "="},
      {"B", "E"},   {"N", "H"},   {"b", "E"},   {"n", "H"},   {"e", "E"},   {"h", "H"},   {"＝", "="},
  }};
  std::string out;
  for (std::size_t at = 0; at < word.size();) {
    bool replaced = false;
    for (const auto& [from, to] : Spellings) {
      if (word.substr(at, from.size()) == from) {
        out += to;
        at += from.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += char(std::toupper(static_cast<unsigned char>(word[at++])));
  }
  // "+R+1" is written "R++1" by some: the mark goes behind the letter.
  if (out.size() >= 3 && (out[0] == '+' || out[0] == '-') && std::isalpha(static_cast<unsigned char>(out[1]))) {
    std::swap(out[0], out[1]);
  }
  return out;
}

}  // namespace

Move ReadMoveName(const Position& position, std::string_view word) {
  MoveEntry list[MaxMoveEntries];
  Position scratch = position;
  int count = generateCaptures(scratch, list);
  count += generateQuietMoves(scratch, list + count);
  const std::string coordinates = normalizeMoveText(word);
  const std::string wanted = Canonical(word);
  Move found = 0;
  for (int i = 0; i < count; ++i) {
    const Move move = list[i].move;
    if (!scratch.makeMove(move)) continue;
    scratch.unmakeMove();
    const bool named = (!coordinates.empty() && moveToText(move) == coordinates) ||
                       Canonical(ChineseMoveName(position, move)) == wanted ||
                       Canonical(WxfMoveName(position, move)) == wanted;
    if (!named) continue;
    if (found != 0 && found != move) return 0;
    found = move;
  }
  return found;
}

}  // namespace zem::gui
