/*
 * Keeps one game as a start FEN, a list of played moves and a cursor, and answers rule questions
 * about a ply of it. A FEN enters through Reset, which stores it only after CheckFen has accepted
 * it. Verdicts are not cached: Play and RulingAt each load a fresh referee with the start position
 * and the moves up to the ply, so a ruling can depend on the game's history and not just on the
 * board. The board itself comes from the FEN stored with each move.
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

}  // namespace

std::string CheckFen(std::string_view fen) {
  constexpr std::string_view Letters = "KABENHRCPkabenhrcp";
  const std::size_t space = fen.find(' ');
  const std::string_view board = fen.substr(0, space);
  int ranks = 1;
  int files = 0;
  for (const char c : board) {
    if (c == '/') {
      // A '/' closes a rank, so its width is checked here. The last rank has no '/' after it and
      // is checked after the loop.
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
    // Tested after each character, so a rank such as "55" is refused at 10 files.
    if (files > 9) return "rank " + std::to_string(ranks) + " of the FEN has more than 9 files";
  }
  if (ranks != 10 || files != 9) return "the FEN's board needs 10 ranks of 9 files";
  if (space != std::string_view::npos) {
    const std::string side = FirstWord(fen.substr(space + 1));
    if (side != "w" && side != "r" && side != "b") return "the side to move must be w (red) or b (black)";
  }
  Position position;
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
  count += generateQuietMoves(position, list + count);
  std::vector<std::string> legal;
  for (int i = 0; i < count; ++i) {
    // The generators also give moves that makeMove refuses; unmakeMove may follow only a makeMove
    // that succeeded.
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
  if (std::string problem = CheckFen(fen); !problem.empty()) return problem;
  Position position;
  position.loadFen(fen);
  startFen = fenOf(position);
  moves.clear();
  cursor = 0;
  return {};
}

std::string GameLine::Play(std::string_view move, ShownMove details) {
  match::Referee referee;
  referee.Load(startFen, MovesTo(cursor));
  if (referee.Judge(PageRules).outcome != match::Outcome::None) return "the game is over";
  if (!referee.Play(move)) return "illegal move " + std::string(move);
  Position position;
  position.loadFen(FenAtCursor());
  details.move = std::string(move);
  // Named before makeMove, because the name depends on the position the move is played from.
  details.name = ChineseMoveName(position, textToMove(move));
  position.makeMove(textToMove(move));
  details.fenAfter = fenOf(position);
  // The old continuation is cut only now that the move is accepted, so a refused move leaves the
  // game as it was.
  moves.resize(cursor);
  moves.push_back(std::move(details));
  cursor = moves.size();
  return {};
}

void GameLine::Goto(std::size_t ply) { cursor = std::min(ply, moves.size()); }

void GameLine::Truncate(std::size_t plies) {
  // Without this test a larger count would make resize append empty moves.
  if (plies < moves.size()) moves.resize(plies);
  cursor = moves.size();
}

bool GameLine::RedToMoveAt(std::size_t ply) const {
  const std::string& fen = FenAt(ply);
  const std::size_t space = fen.find(' ');
  // Only "b" means black; a missing side field, "w" and "r" all count as red.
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

match::Ruling GameLine::RulingAt(std::size_t ply) const {
  match::Referee referee;
  referee.Load(startFen, MovesTo(ply));
  return referee.Judge(PageRules);
}

}  // namespace zem::gui
