#include <gtest/gtest.h>

#include "protocol/uci_reporter.h"

namespace zem {
namespace {

struct ScoreCase {
  i32 internal;
  bool mate;
  i32 shown;
};

// Centipawns are 9/2 of the internal units; mates count moves of the side to move, negative
// when it is mated; a repetition verdict counts its plies like a mate.
constexpr ScoreCase ScoreCases[] = {
    {0, false, 0},
    {200, false, 900},
    {90, false, 405},
    {-45, false, -202},
    {MateZone, false, MateZone * 9 / 2},
    {BestReachableAt(0), true, 1},  // mates with its next move
    {MateValue - 3, true, 2},
    {MateValue - 5, true, 3},
    {MatedScoreAt(2), true, -1},  // mated after its move and the reply
    {MatedScoreAt(4), true, -2},
    {PerpetualValue - 10, true, 5},  // the opponent keeps offending: a win at ply 10
    {10 - PerpetualValue, true, -5},
};

TEST(UciScore, InternalScoresBecomeCentipawnsOrMoves) {
  for (const ScoreCase& c : ScoreCases) {
    const UciScore score = UciScoreOf(c.internal);
    EXPECT_EQ(score.mate, c.mate) << c.internal;
    EXPECT_EQ(score.value, c.shown) << c.internal;
  }
}

TEST(UciScore, ScoreWordsFollowTheKind) {
  for (const auto& [internal, text] :
       {std::pair{200, " score cp 900"}, {BestReachableAt(0), " score mate 1"}, {MatedScoreAt(2), " score mate -1"}}) {
    MxStringW line;
    AppendUciScore(line, internal);
    EXPECT_EQ(line.ToUtf8(), text);
  }
}

}  // namespace
}  // namespace zem
