// Leaf counts of the legal move tree against counts made with an independent move generator,
// plus the properties every node of those trees must have.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "board/movegen.h"
#include "board/perft.h"
#include "tests/board/board_test_support.h"

namespace zem {
namespace {

// One position with the number of leaves exactly depth plies below it; interior nodes are not
// counted.
struct PerftCase {
  const char* fen;
  int depth;
  u64 nodes;
};

// Counted with an independent move generator: random middle games and endings (many of them in
// check), cannon checks over own and enemy screens, a cannon screened by a cannon, a double
// knight check through one leg, and kings on an open file.
constexpr PerftCase kPerftCases[] = {
    {"r1ea1a3/4kh3/2h1e4/pHp1p1p1p/4c4/6P2/P1P2R2P/1CcC5/9/2EAKAE2 w", 4, 1339047},
    {"1ceak4/9/h2a5/2p1p3p/5cp2/2h2H3/6PCP/3AE4/2C6/3A1K1H1 w", 4, 326201},
    {"5a3/3k5/3aR4/9/5r3/5h3/9/3A1A3/5K3/2EC2E2 w", 4, 202884},
    {"3k5/4a1c1P/3a5/9/2n3p2/4p4/9/3K1Ac2/9/2B2A3 w - - 0 1", 4, 13069},
    {"3aR4/4k4/3a3r1/9/6pNC/p8/P4c2P/8B/9/2BA1K3 b - - 0 1", 4, 53869},
    {"2b2n3/1R2k4/3a1a2b/4pr3/5N3/8P/9/B2A4B/9/3ANK3 b - - 0 1", 4, 19143},
    {"3k1ab2/r3a4/2C6/1n6p/p1p1p1b2/PR2P4/8c/5A2B/9/2BrK4 w - - 0 1", 4, 52443},
    {"2R6/3ka1C2/3a4n/C1p6/4pc2p/P1P2p3/6P2/6R1N/rN7/2BAKA3 b - - 0 1", 4, 199626},
    {"1nbaka3/9/rC7/p1p1p1p1p/6b2/2P1P4/8P/N3B4/4A3R/c1B1KA3 w - - 0 1", 4, 35653},
    {"2ba1k3/9/3r1an2/p7p/4P1p2/7CP/P1P3P2/B2R1A3/C3R4/2cAK2N1 w - - 0 1", 4, 27262},
    {"1nnakabr1/9/9/6pC1/p1p3b2/2p2N2p/P5P1N/8B/2r2K3/2B2A1CR w - - 0 1", 4, 58476},
    {"r1b6/4R3n/1C3k2b/p1p1P3p/6p2/3r5/P1P3P1P/N8/1c2A4/2BK1ABR1 w - - 0 1", 4, 104522},
    {"5aCc1/1r1Rk3r/b6Cn/p1p1p4/6p1p/P3P4/2P5P/N3B4/4A4/3A1KBN1 b - - 0 1", 4, 113889},
    {"1nbakab2/r6R1/1C7/p1p3p1p/4pc3/9/P1P1P1P1P/R8/4A4/1NBrKABC1 w - - 0 1", 4, 107080},
    {"rnbakabr1/9/9/p5p1p/2p1p4/P1P3P2/1C2P3P/4B2c1/4A4/Rc1AK1BNR w - - 0 1", 4, 79042},
    {"rn3abn1/5k3/3abc2r/p2C4p/6p2/2p1p1B2/P3P1c1P/5A1CB/6R1R/1N1A1K1N1 w - - 0 1", 4, 183425},
    {"rn1ak1bCr/3c5/b4a1c1/p1p5p/4p1p2/2P6/P3P1P1P/C7B/R3A4/1NB1KA1NR b - - 0 1", 4, 159871},
    {"9/9/1R3k3/4p4/9/P8/9/9/7r1/4KA3 b - - 0 1", 4, 6576},
    {"2b1k4/4a4/9/p8/9/4P4/8p/2rr5/3K5/9 w - - 0 1", 4, 3775},
    {"9/4akN2/6n1b/9/9/4p3P/9/8B/4A4/3K5 b - - 0 1", 4, 29451},
    {"2b6/3k1C3/5a3/2p6/5R3/8P/4p1P2/9/9/2BA1K3 b - - 0 1", 4, 47873},
    {"2b2a3/9/4ka3/1n7/9/4p4/N8/4B3B/9/3K1A2N w - - 0 1", 4, 35969},
    {"3k5/4a4/9/5c3/9/4P1N2/9/4B4/4A4/N3KA3 w - - 0 1", 4, 99302},
    {"2bk5/1r7/b8/9/2PP2p2/7n1/9/B3K4/9/5A3 b - - 0 1", 4, 55835},
    {"3a1k3/9/3a3P1/9/4p2R1/P8/6P2/9/4K4/3A1AB2 w - - 0 1", 4, 10670},
    {"6b2/5k3/1R3a3/9/6p2/P8/9/8B/4N4/2BK1A3 w - - 0 1", 4, 18800},
    {"3a3c1/4k4/9/n1p1p4/9/P5p2/2P1P4/5K3/6N2/9 b - - 0 1", 4, 59834},
    {"1Cbaka3/7r1/8P/3cp4/p1p3pn1/2C3B2/Pr2Pc2R/N1N6/9/R1BAKA3 w - - 0 1", 3, 85037},
    {"5a3/4k2r1/b2a5/n6rC/p1p6/4N3P/P8/2N1BA3/4A4/1R2K4 b - - 0 1", 3, 30638},
    {"2b1k2nr/2r6/4b4/p3p1p2/2p5p/P1P1PC1cP/2R3P2/4C3B/4K4/1NBA1A2R b - - 0 1", 3, 53403},
    {"3ak4/2n1a4/b7b/9/4P1p2/2P5P/p3R1P2/9/9/3AKAB1N w - - 0 1", 4, 89464},
    {"rnba1Rbn1/3k5/9/2p1p1p2/pC7/8p/P1P1P4/6c2/4K4/RNBA1AB2 w - - 0 1", 3, 41777},
    {"4k1b2/7Cn/b8/p1p3r2/1R2p4/Pc6p/2P6/R7B/9/1NBAKA1C1 w - - 0 1", 3, 84149},
    {"r1b1kab1r/3na4/9/p1p3p1p/4pRc2/7CP/P1P6/8B/4N4/1N1AKA2R w - - 0 1", 3, 44325},
    {"2b1ka3/4a4/n3b4/2C6/p1p1p4/6r1N/P8/B5c2/1C2A4/RNBAK4 w - - 0 1", 3, 37130},
    {"r2a1ab2/5k3/b8/9/2p1n4/4P1P2/P1cp3rP/5A3/9/2RK1ABN1 w - - 0 1", 3, 10544},
    {"1nbk2br1/4ar2n/2c5C/p1p6/P3P3p/1NBp4P/3c2P2/3R4N/9/R2AKAB2 w - - 0 1", 3, 77570},
    {"4k4/9/4n4/9/9/9/9/4C4/9/3K5 b - - 0 1", 4, 20388},
    {"4k4/9/9/4N4/9/9/9/4C4/9/3K5 b - - 0 1", 4, 621},
    {"4k4/4P4/9/9/9/9/9/4C4/9/3K5 b - - 0 1", 4, 1015},
    {"4k4/9/9/4C4/9/9/9/4C4/9/3K5 b - - 0 1", 4, 1511},
    {"4k4/2N6/3N5/9/9/9/9/9/9/3K5 b - - 0 1", 4, 389},
    {"4k4/9/9/9/4R4/9/9/9/9/4K4 w - - 0 1", 4, 292},
    {"3k5/9/9/9/9/9/9/9/9/4K4 w - - 0 1", 4, 14},
    {"4k4/9/9/9/4p4/9/9/9/9/4K4 b - - 0 1", 4, 95},
    {"4k4/4c4/9/9/9/9/4C4/9/4R4/3K5 b - - 0 1", 4, 93715},
    {"3akab2/9/4b4/9/2p1C1p2/9/9/4R4/4A4/3K1A3 b - - 0 1", 4, 6846},
};

class PerftTable : public ::testing::TestWithParam<PerftCase> {};

// Compares only the totals. A wrong count shows that generation or legality differs somewhere in
// the tree, and the two tests below help to find where.
TEST_P(PerftTable, CountsMatch) {
  auto pos = testing::loadedPosition(GetParam().fen);
  EXPECT_EQ(perft(*pos, GetParam().depth), GetParam().nodes);
}

// The search takes the legal evasions as all the answers to a check.
TEST_P(PerftTable, LegalEvasionsAreTheLegalMoves) {
  auto pos = testing::loadedPosition(GetParam().fen);
  // Walks the same tree while comparing evasions with the legal moves, and keeps the position of a
  // mismatch for the failure message. The node count is checked again because agreement means
  // little if part of the tree was not visited.
  const EvasionCheckedPerft r = perftCheckingEvasions(*pos, GetParam().depth);
  EXPECT_TRUE(r.evasionsAgree) << r.mismatchFen;
  EXPECT_EQ(r.nodes, GetParam().nodes);
}

// At every node: the incremental fields equal a recomputation, the legality shortcut and the
// quiet-move probe agree with makeMove, evasions are distinct pseudo-legal moves, and make
// followed by unmake restores every byte that is in use.
void walkProperties(Position& pos, int depth) {
  // A failed ASSERT returns from this call only, which is why the function returns void and why
  // the loop below looks for failures after each recursive call.
  ASSERT_TRUE(testing::isConsistent(pos));
  if (pos.inCheck()) {
    MoveEntry evasions[MaxMoveEntries];
    const int n = generateEvasions(pos, evasions, pos.lastCheckInfo());
    // Evasions may still include moves that expose the king, so they are held to isValidMove and
    // not to full legality.
    ASSERT_LE(n, MaxGeneratedMoves);
    std::vector<Move> seen;
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(pos.isValidMove(evasions[i].move)) << moveToText(evasions[i].move) << " in " << fenOf(pos);
      seen.push_back(evasions[i].move);
    }
    // Sorting puts equal moves next to each other, so adjacent_find reports any duplicate.
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << fenOf(pos);
  }
  // Comes after the checks above so that leaves are tested for consistency and evasions too; only
  // the moves out of a leaf are skipped.
  if (depth == 0) return;
  // One snapshot serves every move of this node, since each probe, refusal and unmake has to lead
  // back to it. It lives on the heap, so the recursion does not put a whole Position with its
  // history on the stack at each level.
  auto before = std::make_unique<Position>();
  before->copyFrom(pos);
  MoveEntry list[MaxMoveEntries];
  int count = generateCaptures(pos, list);
  // Quiet moves are written behind the captures, so count covers both and the bound below applies
  // to the two lists together.
  count += generateQuietMoves(pos, list + count);
  ASSERT_LE(count, MaxGeneratedMoves);
  for (int i = 0; i < count; ++i) {
    const Move m = list[i].move;
    ASSERT_TRUE(pos.isValidMove(m)) << moveToText(m) << " in " << fenOf(pos);
    // Asked before the move is made, because the answer is about the position that makeMove is
    // about to change.
    const bool safe = pos.keepsKingSafe(m);
    // A probe of a non-capture tells what the make below finds, and changes nothing.
    const bool quiet = pos.board[toSquare(m)] == 0;
    // For a capture Refused is only a filler: the comparison further down is made for quiet moves
    // alone.
    const QuietProbe probe = quiet ? pos.probeQuietMove(m) : QuietProbe::Refused;
    if (quiet) {
      // Checked before the make, so that a trace left by the probe is not blamed on makeMove or
      // unmakeMove.
      ASSERT_TRUE(testing::restoredExactly(*before, pos)) << "after probing " << moveToText(m);
    }
    const bool made = pos.makeMove(m);
    ASSERT_EQ(safe, made) << moveToText(m) << " in " << fenOf(pos);
    if (quiet) {
      // After a successful make the opponent is to move, so inCheck tells whether the move gave
      // check. A refused make changed no side, so that case has to be decided first.
      const QuietProbe found = !made ? QuietProbe::Refused : pos.inCheck() ? QuietProbe::GivesCheck : QuietProbe::Quiet;
      ASSERT_EQ(probe, found) << moveToText(m) << " in " << fenOf(*before);
    }
    if (!made) {
      ASSERT_TRUE(testing::restoredExactly(*before, pos)) << "after refusing " << moveToText(m);
      // A refused move added no history entry. Calling unmakeMove here would take back the move
      // that led to this node instead.
      continue;
    }
    walkProperties(pos, depth - 1);
    // Runs even when the recursion failed, so the position is back at this node before the failure
    // is looked at.
    pos.unmakeMove();
    ASSERT_TRUE(testing::restoredExactly(*before, pos)) << "after " << moveToText(m);
    // Ends the loop at the first broken node. Otherwise each level above would go on and bury the
    // first message under later ones.
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST_P(PerftTable, EveryNodeKeepsItsInvariants) {
  auto pos = testing::loadedPosition(GetParam().fen);
  // Each node costs snapshots and comparisons, so the depth is capped: a case of depth 4 is walked
  // to 3 plies, one of depth 3 in full.
  walkProperties(*pos, std::min(GetParam().depth, 3));
}

// Every position runs through all three tests of the suite: the count, the evasions and the
// invariants.
INSTANTIATE_TEST_SUITE_P(Positions, PerftTable, ::testing::ValuesIn(kPerftCases));

TEST(Perft, StartPositionToDepthFour) {
  auto pos = testing::loadedPosition(StartFen);
  // The index is the depth. Depth 0 counts the position itself as one leaf, and depth 1 gives 44:
  // 2 captures and 42 quiet moves.
  const u64 expected[] = {1, 44, 1920, 79666, 3290240};
  // The same position object is used for all depths, so a perft that did not restore it would
  // spoil the next count.
  for (int depth = 0; depth <= 4; ++depth) EXPECT_EQ(perft(*pos, depth), expected[depth]) << depth;
}

TEST(Perft, StartPositionEvasionsAndInvariants) {
  auto pos = testing::loadedPosition(StartFen);
  const EvasionCheckedPerft r = perftCheckingEvasions(*pos, 3);
  EXPECT_TRUE(r.evasionsAgree) << r.mismatchFen;
  // Three plies, so the total must equal the depth 3 entry of the table above.
  EXPECT_EQ(r.nodes, 79666u);
  walkProperties(*pos, 3);
}

}  // namespace
}  // namespace zem
