// The engine's static exchange evaluation against a brute-force exchange search on the rules'
// plain board, which tries every legal capture on the square in every order: along random
// games for every legal capture and some quiet moves; and a table of Xiangqi's cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/exchange.h"
#include "rules/plain_board.h"
#include "tests/search/legal_moves.h"

namespace zem::rules {
namespace {

int ValueOf(u8 piece) { return piece == 0 ? 0 : MaterialValueOfType[pieceTypeOf[piece]]; }

// What `side` gains on `to` by capturing there in turn with the other side, or stopping.
int BruteExchange(const PlainBoard& board, Side side, int to) {
  int best = 0;
  for (int from = 0; from < BoardIndexCount; ++from) {
    const u8 piece = board.cells[std::size_t(from)];
    if (piece == 0 || pieceSideOf[piece] != side || !LegalCapture(board, from, to)) continue;
    const int value =
        ValueOf(board.cells[std::size_t(to)]) - BruteExchange(AfterCapture(board, from, to), opponentOf(side), to);
    best = std::max(best, value);
  }
  return best;
}

int BruteExchangeOf(const Position& position, Move move) {
  const PlainBoard board = PlainBoardOf(position);
  const int from = BoardIndexOf(fromSquare(move));
  const int to = BoardIndexOf(toSquare(move));
  const int gain = ValueOf(board.cells[std::size_t(to)]);
  return gain - BruteExchange(AfterCapture(board, from, to), opponentOf(position.side()), to);
}

void ExpectSameExchange(Position& position, Move move) {
  const int expected = BruteExchangeOf(position, move);
  ASSERT_EQ(staticExchange(position, move), expected) << fenOf(position) << " " << moveToText(move);
  for (const int threshold : {expected - 1, expected, expected + 1, -100, 0, 1, 50}) {
    ASSERT_EQ(staticExchangeAtLeast(position, move, threshold), expected >= threshold)
        << fenOf(position) << " " << moveToText(move) << " threshold " << threshold;
  }
}

TEST(StaticExchange, EqualsTheBruteForceExchangeAlongRandomGames) {
  std::mt19937 random(2027);
  int captures = 0;
  int quiets = 0;
  for (int game = 0; game < 80; ++game) {
    auto position = std::make_unique<Position>();
    for (int ply = 0; ply < 160; ++ply) {
      if (position->historyCount >= MaxHistory - 2) break;
      const std::vector<Move> moves = zem::testing::LegalMoves(*position);
      if (moves.empty()) break;
      const auto before = std::make_unique<Position>();
      before->copyFrom(*position);
      std::vector<Move> captureMoves;
      for (const Move move : moves) {
        if (position->board[toSquare(move)] == 0) continue;
        captureMoves.push_back(move);
        ExpectSameExchange(*position, move);
        ++captures;
      }
      // A few quiet moves: the piece moved is offered to the opponent's captures.
      for (int k = 0; k < 3; ++k) {
        const Move move = moves[random() % moves.size()];
        if (position->board[toSquare(move)] != 0) continue;
        ExpectSameExchange(*position, move);
        ++quiets;
      }
      ASSERT_EQ(std::memcmp(static_cast<const void*>(before.get()), static_cast<const void*>(position.get()),
                            sizeof(Position)),
                0)
          << "the exchanges left the position changed: " << fenOf(*position);
      // Captures twice as likely as their share, so that games reach sparse endings.
      const bool capture = !captureMoves.empty() && random() % 3 == 0;
      const std::vector<Move>& pool = capture ? captureMoves : moves;
      ASSERT_TRUE(position->makeMove(pool[random() % pool.size()]));
    }
  }
  EXPECT_GT(captures, 5000);
  EXPECT_GT(quiets, 5000);
}

struct ExchangeCase {
  const char* name;
  const char* fen;
  const char* move;
  int value;
};

// A rook (200) takes a pawn (10), a cannon (95) or a knight (90) whose defenders can or cannot
// take back by their own ways of capturing.
const ExchangeCase Exchanges[] = {
    {"cannon_takes_back_over_a_screen", "c2k5/9/n8/9/p8/9/9/9/9/R3K4 w", "a0a5", 10 - 200},
    {"cannon_without_a_screen_cannot", "c2k5/9/9/9/p8/9/9/9/9/R3K4 w", "a0a5", 10},
    // The rook leaving a3 leaves the cannon on a0 one screen (the elephant on a2): it takes
    // back the black rook that took back, so black lets the knight go.
    {"cannon_screen_opened_by_the_capturer", "r2k5/9/9/n8/9/9/R8/B8/9/C3K4 w", "a3a6", 90},
    {"rook_takes_back_without_the_cannon", "r2k5/9/9/n8/9/9/R8/B8/9/4K4 w", "a3a6", 90 - 200},
    {"knight_with_open_leg_takes_back", "3k5/9/1n7/9/c8/9/9/9/9/R3K4 w", "a0a5", 95 - 200},
    {"knight_with_blocked_leg_cannot", "3k5/9/1n7/1P7/c8/9/9/9/9/R3K4 w", "a0a5", 95},
    {"elephant_does_not_cross_the_river", "3k5/9/9/9/2b6/9/c8/9/9/R3K4 w", "a0a3", 95},
    {"elephant_takes_back_on_its_side", "2bk5/9/c8/9/9/9/9/9/9/R3K4 w", "a0a7", 95 - 200},
    {"advisor_does_not_leave_the_palace", "4k4/9/3a5/2n6/9/9/9/9/9/2RK5 w", "c0c6", 90},
    // The knight alone between the kings may not leave their file.
    {"knight_held_by_the_facing_kings", "4k4/9/4n4/9/3c5/9/9/9/9/3RK4 w", "d0d5", 95},
    {"knight_free_with_a_pawn_between", "4k4/9/4n4/9/3c5/9/4P4/9/9/3RK4 w", "d0d5", 95 - 200},
    // A quiet move onto a square the knight attacks loses the rook.
    {"rook_offered_to_a_knight", "3k5/9/1n7/9/9/9/9/9/9/R3K4 w", "a0a5", -200},
};

void PrintTo(const ExchangeCase& c, std::ostream* out) { *out << c.name; }

class ExchangeTable : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(ExchangeTable, ValueOfTheExchange) {
  const ExchangeCase& c = GetParam();
  auto position = std::make_unique<Position>();
  position->loadFen(c.fen);
  const Move move = textToMove(c.move);
  ASSERT_TRUE(position->isValidMove(move) && position->keepsKingSafe(move)) << c.move;
  EXPECT_EQ(staticExchange(*position, move), c.value);
  EXPECT_EQ(BruteExchangeOf(*position, move), c.value);
  EXPECT_TRUE(staticExchangeAtLeast(*position, move, c.value));
  EXPECT_FALSE(staticExchangeAtLeast(*position, move, c.value + 1));
}

INSTANTIATE_TEST_SUITE_P(Table, ExchangeTable, ::testing::ValuesIn(Exchanges),
                         [](const ::testing::TestParamInfo<ExchangeCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace zem::rules
