// The worked examples of the stage terms, one table of (pieces, stage, side, expected term).
// Every case is also checked on its colour-flipped image, where the other side must earn the
// same term.
#include <gtest/gtest.h>

#include "eval/stage_terms.h"
#include "tests/eval/eval_test_support.h"

namespace zem::testing {
namespace {

enum class Stage { Palace, Pins, RookMobility, KnightMobility };

void StageTerms(const Position& position, Stage stage, SideTerms terms) {
  switch (stage) {
    case Stage::Palace:
      return PalaceThreatTerms(position, terms);
    case Stage::Pins:
      return PinTerms(position, terms);
    case Stage::RookMobility:
      return RookMobilityTerms(position, terms);
    case Stage::KnightMobility:
      return KnightMobilityTerms(position, terms);
  }
}

struct TermCase {
  const char* pieces;  // upper case red, square names with red's back rank "0"
  Stage stage;
  Side side;
  i32 expected;
};

const TermCase termCases[] = {
    // Palace threats, black's term with red defending.
    // A cannon facing the king on the central file, at phase 9: 80 * 75 / 132.
    {"Ke0 Ad0 Af0 ke9 ce7", Stage::Palace, Black, 45},
    // The king is the third piece and a red knight stands on the palace centre.
    {"Ke0 Ad0 Af0 Ne1 Pe3 ke9 ce7", Stage::Palace, Black, 30},
    {"Ke0 Ad0 Af0 Pe3 ke9 ce7 pe5", Stage::Palace, Black, 0},
    // Left-and-centre: a quarter of the screened bonus, the attacked empty corner, the rook
    // beside the king.
    {"Ke0 Ad0 Ae1 Rh0 Pe3 ke9 ce5 rf5", Stage::Palace, Black, 110},
    {"Ke0 Ad0 Ae1 Rh0 Pe3 ke9 ce5", Stage::Palace, Black, 90},
    {"Ke0 Ad0 Ae1 Pe3 ke9 ce5", Stage::Palace, Black, 10},
    // A cannon on the back rank facing the king, at attack level 4.
    {"Ke0 Ad0 Ae1 Ra1 Cb2 ke9 ra3 pc3 ci0", Stage::Palace, Black, 20},
    {"Ke1 Ad0 Af0 ke9 pe5", Stage::Palace, Black, 20},
    {"Ke1 Ad0 Af0 ke9 pe5 ce7 cd7", Stage::Palace, Black, 20},
    {"Kd0 Ae1 Af0 ke9 pe5", Stage::Palace, Black, 0},
    // An advisor short against both rooks: threatBonus of red, 10 times black's level 5.
    {"Ke0 Ad0 Ra1 Ri1 ke9 ra4 ri4 pe3", Stage::Palace, Black, 50},
    {"Ke0 Ad0 Ra1 Ri1 ke9 ra4 pe3", Stage::Palace, Black, 0},

    // Pins, red's term with black defending.
    {"Kd0 Re2 ke9 ne7", Stage::Pins, Red, 36},
    {"Kd0 Re2 ke9 ne7 ae8", Stage::Pins, Red, 0},
    {"Kd0 Ce2 Pe5 ke9 ne7", Stage::Pins, Red, 36},
    {"Kd0 Ce2 Pe5 ke9 ce7", Stage::Pins, Red, 0},
    {"Kd0 Re2 ke9 ce7", Stage::Pins, Red, 36},
    // Only knights and cannons are worth pinning.
    {"Kd0 Re2 ke9 re7", Stage::Pins, Red, 0},
    {"Kd0 Re2 ke9 ae8", Stage::Pins, Red, 0},
    {"Kd0 Re2 ke9 be7", Stage::Pins, Red, 0},
    {"Kd0 Re2 ke9 pe5", Stage::Pins, Red, 0},
    // Against a rook: the rook must be undefended for a rook's pin, not for a cannon's.
    {"Kd0 Ra5 ke9 nc5 rf5", Stage::Pins, Red, 28},
    {"Kd0 Ra5 ke9 nc5 rf5 pf6", Stage::Pins, Red, 0},
    {"Kd0 Ca5 Pb5 ke9 nc5 rf5 pf6", Stage::Pins, Red, 28},
    // The king it shields does not count as the pinned knight's defender.
    {"Kd0 Re2 ke9 ne8", Stage::Pins, Red, 40},
    {"Ke0 Rd2 ke8 nd8 rd9", Stage::Pins, Red, 0},
    {"Ke0 Rd2 kf9 nd8 rd9", Stage::Pins, Red, 40},

    // Mobility.
    {"Ke0 Rd5 ke9", Stage::RookMobility, Red, 17},
    {"Ke0 Rd5 ke9", Stage::RookMobility, Black, 0},
    {"Ke0 Na0 ke9", Stage::KnightMobility, Red, 0},
    // Both destinations attacked, then only one.
    {"Ke0 Na0 ke9 rb5 rc5", Stage::KnightMobility, Red, -10},
    {"Ke0 Na0 ke9 rb5", Stage::KnightMobility, Red, -5},
    // An occupied destination is never good, even with an enemy piece to take.
    {"Ke0 Na0 ke9 pb2", Stage::KnightMobility, Red, -5},
    // Only edge squares and a palace centre are left empty.
    {"Ke0 Nc2 Rb4 Cd4 Pe3 ke9", Stage::KnightMobility, Red, -10},
};

TEST(StageTerms, WorkedExamples) {
  auto flipped = NewPosition();
  for (const TermCase& c : termCases) {
    auto position = PreparedPieces(c.pieces);
    i32 terms[2] = {-999, -999};
    StageTerms(*position, c.stage, terms);
    EXPECT_EQ(terms[c.side], c.expected) << c.pieces;
    ColourFlip(*position, *flipped);
    i32 flippedTerms[2] = {-999, -999};
    StageTerms(*flipped, c.stage, flippedTerms);
    EXPECT_EQ(flippedTerms[opponentOf(c.side)], c.expected) << "colour-flipped " << c.pieces;
    EXPECT_EQ(flippedTerms[c.side], terms[opponentOf(c.side)]) << "colour-flipped " << c.pieces;
  }
}

TEST(StageTerms, StartPosition) {
  auto position = PreparedFen(StartFen);
  const struct {
    Stage stage;
    i32 expected;
  } cases[] = {{Stage::Palace, 0}, {Stage::Pins, 0}, {Stage::RookMobility, 4}, {Stage::KnightMobility, -10}};
  for (const auto& c : cases) {
    i32 terms[2] = {-999, -999};
    StageTerms(*position, c.stage, terms);
    EXPECT_EQ(terms[Red], c.expected);
    EXPECT_EQ(terms[Black], c.expected);
  }
}

TEST(StageTerms, FacingCannonIsWorthTheFullBaseAtFullPhase) {
  auto position = PreparedFen(StartFen);
  EXPECT_EQ(position->openCannonBonus[10], 80);
}

}  // namespace
}  // namespace zem::testing
