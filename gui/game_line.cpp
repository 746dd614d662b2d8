/*
 * Keeps a game as a normalized start FEN plus a list of moves, each carrying the FEN after it,
 * with a cursor into that list. Positions and the side to move are read from those stored FENs,
 * while legality and rulings come from a fresh referee that replays the moves from the start. A
 * FEN from outside passes CheckFen before it becomes a start position. Refusals are returned as
 * text and leave the game as it was.
 */
#include "gui/game_line.h"

#include <algorithm>

#include "board/movegen.h"
#include "gui/notation.h"

namespace zem::gui {

namespace {

// The board field with the other letters of bishop and knight written as fenOf writes them.
std::string NormalBoardField(std::string_view board) {
  std::string out(board);
  for (char& c : out) {
    if (c == 'E') c = 'B';
    if (c == 'e') c = 'b';
    if (c == 'H') c = 'N';
    if (c == 'h') c = 'n';
  }
  return out;
}

// Without a space, find gives npos and substr takes the whole text.
std::string FirstWord(std::string_view text) { return std::string(text.substr(0, text.find(' '))); }

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    // Two spaces in a row give end == at, which is skipped, so no empty word is returned.
    if (end > at) words.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// A counter of the FEN: digits only, at most six of them.
bool ReadCounter(const std::string& word, int& value) {
  // The limit of six digits keeps std::stoi within int, so it cannot throw here. On failure the
  // caller's value stays untouched.
  if (word.empty() || word.size() > 6 ||
      !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  value = std::stoi(word);
  return true;
}

struct Counters {
  int sinceCapture = 0;  // plies
  int moveNumber = 1;
};

// The counters of a FEN that CheckFen took; a FEN without them starts at 0 and 1.
Counters CountersOf(std::string_view fen) {
  const std::vector<std::string> words = Words(fen);
  Counters counters;
  if (words.size() == 6) {
    ReadCounter(words[4], counters.sinceCapture);
    ReadCounter(words[5], counters.moveNumber);
  }
  return counters;
}

std::string WithCounters(const std::string& fen, Counters counters) {
  const std::size_t side = fen.find(' ');
  // Keeps the board, the space and one letter for the side: "<board> w - - 0 1" is cut after the
  // w, and the unused fields and the given counters are put behind it.
  const std::string head = side == std::string::npos ? fen : fen.substr(0, side + 2);
  return head + " - - " + std::to_string(counters.sinceCapture) + " " + std::to_string(counters.moveNumber);
}

}  // namespace

std::string CheckFen(std::string_view fen) {
  constexpr std::string_view Letters = "KABENHRCPkabenhrcp";
  const std::size_t space = fen.find(' ');
  const std::string_view board = fen.substr(0, space);
  int ranks = 1;
  int files = 0;
  for (const char c : board) {
    if (c == '/') {
      // A slash closes a rank, so the count is checked here; the tenth rank has no slash after it
      // and is checked after the loop.
      if (files != 9) return "rank " + std::to_string(ranks) + " of the FEN does not have 9 files";
      ++ranks;
      files = 0;
    } else if (c >= '1' && c <= '9') {
      files += c - '0';
    } else if (Letters.find(c) != std::string_view::npos) {
      ++files;
    } else {
      return std::string("the FEN has an unknown piece letter '") + c + "'";
    }
    // Checked after each character, so "95" is refused at the 5 with 14 files.
    if (files > 9) return "rank " + std::to_string(ranks) + " of the FEN has more than 9 files";
  }
  if (ranks != 10 || files != 9) return "the FEN's board needs 10 ranks of 9 files";
  // The board, the side to move, then either nothing or the two unused fields and the counters.
  const std::vector<std::string> words = Words(fen);
  if (words.size() < 2) return "the FEN needs the side to move after the board: w (red) or b (black)";
  if (words[1] != "w" && words[1] != "r" && words[1] != "b") return "the side to move must be w (red) or b (black)";
  if (words.size() != 2 && words.size() != 6) {
    return "after the side to move a FEN has \"- - \" and two counters, or nothing: \"" + words.back() +
           "\" is not a FEN field";
  }
  if (words.size() == 6) {
    int sinceCapture = 0, moveNumber = 0;
    if (words[2] != "-" || words[3] != "-") return "the FEN's third and fourth fields are \"-\" in Xiangqi";
    if (!ReadCounter(words[4], sinceCapture)) return "the FEN's count of plies since a capture must be 0 or more";
    if (!ReadCounter(words[5], moveNumber) || moveNumber < 1) return "the FEN's move number must be 1 or more";
  }
  Position position;
  // The syntax is known to be good from here on. What remains is whether the pieces may stand
  // where they do, and the referee's own opinion of the position.
  position.loadFen(fen);
  // The reader drops what Xiangqi does not allow, so a board it changed had such a piece.
  if (FirstWord(fenOf(position)) != NormalBoardField(board)) {
    return "a piece stands where it cannot, or a side has too many pieces of a kind";
  }
  match::Referee referee;
  if (std::string problem = referee.Load(fen, {}); !problem.empty()) return problem;
  return {};
}

std::vector<std::string> LegalMoves(std::string_view fen) {
  Position position;
  position.loadFen(fen);
  MoveEntry list[MaxMoveEntries];
  int count = generateCaptures(position, list);
  // Quiet moves are written behind the captures, so both share the one buffer and count covers
  // them together.
  count += generateQuietMoves(position, list + count);
  std::vector<std::string> legal;
  for (int i = 0; i < count; ++i) {
    // The generators may list moves that makeMove refuses. Only a move it accepted is taken back,
    // which leaves the position ready for the next try.
    if (position.makeMove(list[i].move)) {
      position.unmakeMove();
      legal.push_back(moveToText(list[i].move));
    }
  }
  std::sort(legal.begin(), legal.end());
  return legal;
}

GameLine::GameLine() : startFen(zem::StartFen) {}

std::string GameLine::Reset(std::string_view fen) {
  // The check comes before any member is written, so a refused FEN leaves the game unchanged.
  if (std::string problem = CheckFen(fen); !problem.empty()) return problem;
  Position position;
  position.loadFen(fen);
  // The FEN is rewritten from the loaded position, so the side letter and piece letters take one
  // form, while the counters are carried over from the given text.
  startFen = WithCounters(fenOf(position), CountersOf(fen));
  moves.clear();
  cursor = 0;
  return {};
}

std::string GameLine::Play(std::string_view move, ShownMove details) {
  match::Referee referee;
  // The referee gets the start and the moves up to the cursor, not just the current FEN, so its
  // verdict can take the earlier moves into account.
  referee.Load(startFen, MovesTo(cursor));
  if (referee.Judge(PageRules).outcome != match::Outcome::None) return "the game is over";
  if (!referee.Play(move)) return "illegal move " + std::string(move);
  Position position;
  position.loadFen(FenAtCursor());
  details.move = std::string(move);
  const Move m = textToMove(move);
  // The names, the capture test and the side are all read from the position before the move, so
  // they must stay ahead of makeMove below.
  details.name = ChineseMoveName(position, m);
  details.nameTraditional = ChineseMoveName(position, m, Script::Traditional);
  details.wxf = WxfMoveName(position, m);
  const bool capture = position.board[toSquare(m)] != 0;
  const bool blackMoved = position.side() == Black;
  Counters counters = CountersOf(FenAtCursor());
  counters.sinceCapture = capture ? 0 : counters.sinceCapture + 1;
  // The move number rises after black's move only. From counters 3 and 7, a quiet red move gives 4
  // and 7, and a quiet black reply gives 5 and 8.
  counters.moveNumber += blackMoved ? 1 : 0;
  position.makeMove(m);
  details.fenAfter = WithCounters(fenOf(position), counters);
  // Cuts off the moves after the cursor before adding the new one, so the cursor ends up at the
  // end of the game.
  moves.resize(cursor);
  moves.push_back(std::move(details));
  cursor = moves.size();
  return {};
}

void GameLine::Goto(std::size_t ply) { cursor = std::min(ply, moves.size()); }

// With plies at or above the length nothing is dropped, but the cursor still jumps to the end.
void GameLine::Truncate(std::size_t plies) {
  if (plies < moves.size()) moves.resize(plies);
  cursor = moves.size();
}

bool GameLine::RedToMoveAt(std::size_t ply) const {
  const std::string& fen = FenAt(ply);
  const std::size_t space = fen.find(' ');
  // Anything but the letter b counts as red, which covers both w and r.
  return space == std::string::npos || fen.compare(space + 1, 1, "b") != 0;
}

std::vector<std::string> GameLine::MovesTo(std::size_t ply) const {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < ply && i < moves.size(); ++i) out.push_back(moves[i].move);
  return out;
}

std::vector<std::string> GameLine::LegalMovesAtCursor() const {
  if (RulingAt(cursor).outcome != match::Outcome::None) return {};
  return LegalMoves(FenAtCursor());
}

// Replays the game on each call, so the cost grows with ply. A ply past the end is judged as the
// end, because MovesTo stops there.
match::Ruling GameLine::RulingAt(std::size_t ply) const {
  match::Referee referee;
  referee.Load(startFen, MovesTo(ply));
  return referee.Judge(PageRules);
}

}  // namespace zem::gui
