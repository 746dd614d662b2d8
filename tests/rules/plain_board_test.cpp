// The rules' plain board against the engine's move generator: along random games, the legal
// captures and the checks it finds are exactly the engine's; and the chases of single moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>

#include "rules/chase_rules.h"
#include "rules/plain_board.h"
#include "tests/search/legal_moves.h"

namespace zem::rules {
namespace {

TEST(ChaseRules, CapturesAndChecksAgreeWithTheEngine) {
  std::mt19937 random(12345);
  int compared = 0;
  for (int game = 0; game < 60; ++game) {
    Position position;
    for (int ply = 0; ply < 150; ++ply) {
      if (position.historyCount >= MaxHistory - 2) break;
      const PlainBoard board = PlainBoardOf(position);
      const Side side = position.side();
      ASSERT_EQ(KingAttacked(board, side), position.isInCheck(side)) << fenOf(position);
      const std::vector<Move> moves = zem::testing::LegalMoves(position);
      std::set<std::pair<int, int>> engine, plain;
      for (const Move move : moves) {
        if (position.board[toSquare(move)] != 0)
          engine.insert({BoardIndexOf(fromSquare(move)), BoardIndexOf(toSquare(move))});
      }
      for (int from = 0; from < 90; ++from) {
        if (board.cells[std::size_t(from)] == 0 || pieceSideOf[board.cells[std::size_t(from)]] != side) continue;
        for (int to = 0; to < 90; ++to) {
          // The king is never captured in play: a capture of it is a check, compared above.
          if (board.cells[std::size_t(to)] == kingPiece(opponentOf(side))) continue;
          if (LegalCapture(board, from, to)) plain.insert({from, to});
        }
      }
      ASSERT_EQ(plain, engine) << fenOf(position);
      ++compared;
      if (moves.empty()) break;
      // Captures twice as likely as their share, so that games reach sparse endings.
      std::vector<Move> captures;
      for (const Move move : moves) {
        if (position.board[toSquare(move)] != 0) captures.push_back(move);
      }
      const bool capture = !captures.empty() && random() % 3 == 0;
      const std::vector<Move>& pool = capture ? captures : moves;
      ASSERT_TRUE(position.makeMove(pool[random() % pool.size()]));
    }
  }
  EXPECT_GT(compared, 3000);
}

struct ChaseCase {
  const char* name;
  const char* fen;
  const char* move;
  std::vector<const char*> chased;  // the squares of the chased pieces after the move
};

// One move each, against the rules a chase follows.
const ChaseCase Chases[] = {
    {"rook_attacks_unprotected_elephant", "2b6/5k3/R8/9/9/9/9/9/9/3K5 w", "a7a9", {"c9"}},
    {"rook_attacks_protected_elephant", "2b1k4/9/R3b4/9/9/9/9/9/9/3K5 w", "a7a9", {}},
    {"knight_attacks_protected_rook", "r2k5/9/r8/9/9/3N5/9/9/9/4K4 w", "d4c6", {"a7"}},
    {"cannon_attacks_protected_rook", "r2k5/9/9/r8/9/9/P8/9/9/1C2K4 w", "b0a0", {"a6"}},
    {"rook_attacks_uncrossed_pawn", "3k5/9/9/p8/9/9/9/9/9/1R2K4 w", "b0a0", {}},
    {"rook_attacks_crossed_pawn", "3k5/9/9/9/9/9/p8/9/9/1R2K4 w", "b0a0", {"a3"}},
    {"king_attacks_knight", "9/4k4/9/9/9/9/9/9/4n4/3K5 w", "d0d1", {}},
    {"capture_chases_nothing", "3k5/9/9/9/9/9/9/9/n6c1/R3K4 w", "a0a1", {}},
    {"attack_that_stood_before", "3k5/9/9/9/9/n8/9/9/R8/4K4 w", "a1a2", {}},
    {"pinned_attacker_chases_nothing", "4k4/9/9/9/3r5/9/9/n8/3R5/3K5 w", "d1d2", {}},
};

void PrintTo(const ChaseCase& c, std::ostream* out) { *out << c.name; }

class ChaseTable : public ::testing::TestWithParam<ChaseCase> {};

TEST_P(ChaseTable, ChasedPiecesOfAMove) {
  const ChaseCase& c = GetParam();
  Position position;
  position.loadFen(c.fen);
  const PlainBoard before = PlainBoardOf(position);
  const Side mover = position.side();
  ASSERT_TRUE(position.makeMove(textToMove(c.move))) << c.move;
  const PlainBoard after = PlainBoardOf(position);
  PieceSet expected = 0;
  for (const char* square : c.chased)
    expected |= PieceBit(after.cells[std::size_t((square[1] - '0') * 9 + square[0] - 'a')]);
  EXPECT_EQ(ChasedPieces(before, after, mover), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ChaseTable, ::testing::ValuesIn(Chases),
                         [](const ::testing::TestParamInfo<ChaseCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace zem::rules
