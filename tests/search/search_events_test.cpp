// What the search tells its events and what it does with what they hear, in no dialect: the
// contract both protocols' reporters rely on.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "board/position_text.h"
#include "search/engine_options.h"
#include "search/search_events.h"
#include "tests/search/search_fixture.h"

namespace zem::testing {
namespace {

// Records every report as a short line and answers Listen from a script (Nothing once the script
// is used up).
class RecordingEvents final : public SearchEvents {
 public:
  void Answered(MainSearch&, i32 depth, i32 score, Move move) override {
    Note("answered " + std::to_string(depth) + " " + std::to_string(score) + " " + moveToText(move));
  }
  void RootLineImproved(MainSearch&, const RootLineReport& line) override {
    ++improved;
    EXPECT_EQ(line.multipv, 1);
    EXPECT_NE(line.moves[0], NoMove);
  }
  void RootLineFinished(MainSearch&, const RootLineReport& line) override {
    finished.push_back(line);
    finishedFirstMoves.push_back(line.moves[0]);
  }
  void BookMoveOffered(const BookMove& move) override { Note("book " + moveToText(move.move)); }
  void SearchMovesIgnored() override { Note("searchmoves ignored"); }
  void BestMove(MainSearch&, Move move, bool resign) override {
    Note(std::string("bestmove ") + (move == NoMove ? "none" : moveToText(move)) + (resign ? " resign" : ""));
    listensBeforeAnswer = listens;
  }
  void NoBestMove(MainSearch&) override { Note("nobestmove"); }
  ControllerWord Listen() override {
    ++listens;
    if (script.empty()) return ControllerWord::Nothing;
    const ControllerWord word = script.front();
    script.pop_front();
    return word;
  }

  void Note(const std::string& line) { notes.push_back(line); }

  std::vector<std::string> notes;
  std::vector<RootLineReport> finished;
  std::vector<Move> finishedFirstMoves;
  std::deque<ControllerWord> script;
  i32 improved = 0;
  i32 listens = 0;
  i32 listensBeforeAnswer = 0;
};

class SearchEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    search = MakeEngine(16);
    search->events = &events;
    SetBookUse(*search, false);
  }
  void Load(const char* fen, std::vector<MxStringW> moves = {}) {
    SetPosition(search->thread.position, MxStringW::FromAscii(fen), moves);
  }
  void GoDepth(i32 depth) {
    search->shared.limits.mode = ModeDepth;
    search->shared.limits.depthLimit = depth;
    RunSearch(*search, &best);
  }

  std::unique_ptr<MainSearch> search;
  RecordingEvents events;
  Move best = NoMove;
};

TEST_F(SearchEventsTest, AnswersWithoutSearchingAreReportedAsSuch) {
  struct Case {
    const char* fen;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      // Black left its king in front of red's rook.
      {"3k5/9/9/9/9/9/9/9/9/3RK4 w - - 0 1", {"answered 0 27000 d0d9", "bestmove d0d9"}},
      {"5k3/3rr4/9/9/9/9/9/9/9/4K4 w - - 0 1", {"bestmove none resign"}},
      {"9/9/9/9/9/9/9/9/9/R3K4 w - - 0 1", {"nobestmove"}},
  };
  for (const Case& c : cases) {
    events.notes.clear();
    events.finished.clear();
    Load(c.fen);
    GoDepth(6);
    EXPECT_EQ(events.notes, c.notes) << c.fen;
    EXPECT_EQ(events.finished.size(), 0u) << c.fen;
  }
}

// Every iteration closes with its lines, best first, numbered from 1; with one line that is the
// line the answer comes from.
TEST_F(SearchEventsTest, EachIterationReportsItsRankedLines) {
  for (i32 lines : {1, 3}) {
    SetMultiPv(*search, lines);
    events.finished.clear();
    events.finishedFirstMoves.clear();
    Load(StartFen.data());
    search->shared.hashTable.ClearHashTable();
    GoDepth(4);
    ASSERT_EQ(events.finished.size(), static_cast<std::size_t>(4 * lines)) << lines;
    for (i32 depth = 1; depth <= 4; ++depth) {
      const RootLineReport* row = &events.finished[static_cast<std::size_t>((depth - 1) * lines)];
      for (i32 k = 0; k < lines; ++k) {
        EXPECT_EQ(row[k].depth, depth);
        EXPECT_EQ(row[k].multipv, k + 1);
        if (k > 0) {
          EXPECT_GE(row[k - 1].score, row[k].score) << "depth " << depth;
          EXPECT_NE(row[k - 1].moves[0], row[k].moves[0]) << "depth " << depth;
        }
      }
    }
    EXPECT_EQ(best, events.finishedFirstMoves[static_cast<std::size_t>(3 * lines)]) << lines;
    EXPECT_EQ(events.notes.back(), "bestmove " + moveToText(best)) << lines;
    EXPECT_GT(events.improved, 0);
  }
}

TEST_F(SearchEventsTest, ARootRestrictionWithoutALegalMoveIsReported) {
  Load(StartFen.data());
  search->shared.limits.searchMoves = {textToMove(std::string_view("a0a5"))};
  GoDepth(2);
  ASSERT_FALSE(events.notes.empty());
  EXPECT_EQ(events.notes.front(), "searchmoves ignored");
  // Two moves named: one of them is the answer, and nothing is said of the restriction.
  search->shared.limits.searchMoves = {textToMove(std::string_view("b0c2")), textToMove(std::string_view("a3a4"))};
  events.notes.clear();
  GoDepth(3);
  ASSERT_EQ(events.notes.size(), 1u);
  EXPECT_TRUE(events.notes[0] == "bestmove b0c2" || events.notes[0] == "bestmove a3a4") << events.notes[0];
}

// What the controller says ends or steers the search; what it says after a held answer releases it.
TEST_F(SearchEventsTest, TheControllerWordsStopTheSearchOrReleaseTheAnswer) {
  struct Case {
    const char* name;
    bool holdAnswer;
    bool holdWhilePondering;
    bool ponder;
    std::vector<ControllerWord> script;
    bool stopped;  // during the search, before its depth
    bool pondersAfter;
  };
  using W = ControllerWord;
  const Case cases[] = {
      {"stop ends the search", false, false, false, {W::Stop}, true, false},
      {"quit ends the search", false, false, false, {W::Other, W::Quit}, true, false},
      {"other lines do not", false, false, false, {W::Other, W::Other}, false, false},
      {"a ponderhit turns pondering into a normal search", false, false, true, {W::PonderHit}, false, false},
      // The depth is reached before the controller has said anything: the answer waits for it.
      {"a held answer waits for the stop",
       true,
       false,
       false,
       {W::Nothing, W::Other, W::Nothing, W::Stop},
       false,
       false},
      {"a pondering answer waits for the ponderhit",
       false,
       true,
       true,
       {W::Nothing, W::Nothing, W::PonderHit},
       false,
       false},
  };
  for (const Case& c : cases) {
    events.notes.clear();
    events.listens = 0;
    events.script.assign(c.script.begin(), c.script.end());
    Load(StartFen.data());
    // A held answer is asked about only once the search is over: no poll comes before depth 3
    // at the widest interval; the others are polled often.
    const bool held = c.holdAnswer || c.holdWhilePondering;
    search->shared.limits.pollMask = held ? 4095 : 63;
    search->shared.limits.holdAnswer = c.holdAnswer;
    search->shared.limits.holdAnswerWhilePondering = c.holdWhilePondering;
    search->ponder = c.ponder;
    GoDepth(c.stopped ? MaxDepth : 3);
    EXPECT_EQ(search->thread.iterationDepth < (c.stopped ? MaxDepth : 3), c.stopped) << c.name;
    EXPECT_EQ(search->ponder, c.pondersAfter) << c.name;
    if (held) {
      EXPECT_TRUE(events.script.empty()) << c.name << ": answered before the controller released it";
      EXPECT_GE(events.listensBeforeAnswer, static_cast<i32>(c.script.size())) << c.name;
    }
    ASSERT_FALSE(events.notes.empty()) << c.name;
    EXPECT_EQ(events.notes.back().rfind("bestmove ", 0), 0u) << c.name;
    search->shared.limits.holdAnswer = false;
    search->shared.limits.holdAnswerWhilePondering = false;
  }
}

}  // namespace
}  // namespace zem::testing
