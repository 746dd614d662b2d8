/*
 * Plays one game turn by turn: the referee loads the opening, both engines are readied, then the
 * mover's engine is asked for a move, its time is charged, the referee plays and judges the move,
 * and draw offers and scores come last. One object per game holds the clocks, the referee, the
 * score trail and the record. Results go into the record through Finish, or through Fail when an
 * engine is at fault; a bad opening alone writes its fields directly. A helper that returns false
 * has already filled the record, so Play just returns it.
 */
#include "match/game/game.h"

#include <algorithm>
#include <cstdlib>

#include "match/game/game_clock.h"

namespace zem::match {

namespace {

// Thirty days are 2,592,000,000 ms, more than a signed 32-bit integer holds, so the product is an
// i64 from its first factor.
constexpr i64 MaxWaitMs = i64(30) * 86400 * 1000;

// A depth or a fixed move time overrides the clock: the time left then neither bounds the wait nor
// is charged.
bool UsesClock(const SearchLimit& limit) { return limit.Timed() && limit.depth == 0 && limit.moveTimeMs == 0; }

Outcome WinFor(bool red) { return red ? Outcome::RedWins : Outcome::BlackWins; }

// 1500 gives "1.5" and 2000 gives "2". Zeros are trimmed only after a nonzero fraction, so the
// loop stops at a digit and 10 s never shrinks to "1".
std::string Seconds(i64 ms) {
  std::string text = std::to_string(ms / 1000);
  if (ms % 1000 != 0) {
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03lld", static_cast<long long>(ms % 1000));
    text += fraction;
    while (text.back() == '0') text.pop_back();
  }
  return text;
}

// Scores from red's side of the moves the engines played, for the score adjudication.
struct ScoreTrail {
  std::vector<i32> redScores;
  std::vector<bool> known;

  void Add(const PlayedMove& move, bool redMoved) {
    redScores.push_back(redMoved ? move.score : -move.score);
    known.push_back(move.hasScore);
  }

  // Whether each of the last n scores is known and meets the test.
  template <typename Test>
  bool LastAll(std::size_t n, Test test) const {
    // Without the test for zero, an empty run would count as all passing.
    if (n == 0 || redScores.size() < n) return false;
    for (std::size_t i = redScores.size() - n; i < redScores.size(); ++i) {
      if (!known[i] || !test(redScores[i])) return false;
    }
    return true;
  }
};

Ruling JudgeScores(const ScoreTrail& trail, const GameSettings& settings) {
  const ScoreRule& resign = settings.resign;
  if (resign.moves > 0) {
    // The trail holds both sides' moves in turn, so N moves each are its last 2N entries. With
    // moves 3 and score 500, six scores in a row at or below -500 from red's side give black the
    // win, so both engines must agree; one move without a score breaks the run.
    const std::size_t n = std::size_t(2 * resign.moves);
    if (trail.LastAll(n, [&](i32 s) { return s <= -resign.score; }))
      return RulingOf(Outcome::BlackWins, Ending::AdjudicatedOnScore);
    if (trail.LastAll(n, [&](i32 s) { return s >= resign.score; }))
      return RulingOf(Outcome::RedWins, Ending::AdjudicatedOnScore);
  }
  const ScoreRule& draw = settings.draw;
  if (draw.moves > 0 && trail.LastAll(std::size_t(2 * draw.moves), [&](i32 s) { return std::abs(s) <= draw.score; })) {
    return RulingOf(Outcome::Draw, Ending::AdjudicatedDrawOnScore);
  }
  return {};
}

class GamePlay {
 public:
  // The settings are kept by reference and must outlive this object. The engines go in black
  // first, to match the values of Side that index the array.
  GamePlay(const Opening& opening, GameEngine redEngine, GameEngine blackEngine, const GameSettings& gameSettings)
      : settings(gameSettings), engines{blackEngine, redEngine} {
    record.opening = opening;
    record.redName = redEngine.client->Config().name;
    record.blackName = blackEngine.client->Config().name;
    clocks[Red] = StartClock(redEngine.limit);
    clocks[Black] = StartClock(blackEngine.limit);
  }

  GameRecord Play() {
    if (const std::string problem = referee.Load(record.opening.fen, record.opening.moves); !problem.empty()) {
      record.ending = Ending::BadOpening;
      record.reason = std::string(EndingName(Ending::BadOpening)) + ": " + problem;
      record.termination = Termination::Abandoned;
      return record;
    }
    // Red's engine is readied first, so a failure of both is charged to red.
    for (Side side : {Red, Black}) {
      if (!Ready(side)) return record;
    }
    // The opening may itself end the game; the loop is then skipped and the record has no engine
    // moves.
    Ruling ruling = referee.Judge(settings.rules);
    bool drawOffered = false;
    while (ruling.outcome == Outcome::None) {
      // The flag is read only between moves, so a search under way is finished first and the game
      // ends without an outcome.
      if (settings.stopMatch != nullptr && settings.stopMatch->load()) {
        record.cutShort = true;
        return Finish(RulingOf(Outcome::None, Ending::MatchStopped), Termination::Abandoned);
      }
      const Side mover = referee.RedToMove() ? Red : Black;
      MoveReply reply;
      if (!Move(mover, drawOffered, reply)) return record;
      // A move that comes too late loses whatever it is.
      if (const std::string late = ChargeClock(mover, reply.elapsedMs); !late.empty()) {
        return Finish({WinFor(mover != Red), Ending::LossOnTime, late}, Termination::TimeForfeit);
      }
      if (reply.resign)
        return Finish({WinFor(mover != Red), Ending::Resignation, NameOf(mover) + " resigns"}, Termination::Normal);
      if (!referee.Play(reply.move)) {
        const std::string what =
            reply.move.empty() ? "malformed move \"" + reply.word + "\"" : "illegal move " + reply.word;
        return Fail(mover, FailureKind::IllegalMove, what, Termination::RulesInfraction);
      }
      PlayedMove played{reply.move, reply.hasScore, reply.score, reply.depth, reply.elapsedMs};
      record.moves.push_back(played);
      trail.Add(played, mover == Red);
      // The rules are asked before the draw offer and the scores, so a mating move that also
      // offers a draw still ends as checkmate.
      ruling = referee.Judge(settings.rules);
      if (ruling.outcome != Outcome::None) break;
      // A draw takes offers in two replies running: red's move carries one, and black's next reply
      // carries another. An offer not answered at once lapses, because the next reply overwrites
      // it.
      if (reply.drawOffer && drawOffered)
        return Finish(RulingOf(Outcome::Draw, Ending::DrawAgreed), Termination::Normal);
      drawOffered = reply.drawOffer;
      ruling = JudgeScores(trail, settings);
      if (ruling.outcome != Outcome::None) return Finish(ruling, Termination::Adjudication);
    }
    return Finish(ruling, Termination::Normal);
  }

 private:
  bool Ready(Side side) {
    EngineClient& client = *engines[side].client;
    std::string problem;
    bool fresh = false;
    if (!client.Running()) {
      problem = client.Start();
      fresh = true;
    }
    // A process started just now has played nothing, so it is not announced as reused whatever the
    // caller's flag says.
    if (problem.empty()) problem = client.NewGame(engines[side].reused && !fresh);
    if (problem.empty()) return true;
    // Must be read before Fail, which quits the client and would make every failure look like an
    // exit.
    const FailureKind kind = client.Running() ? FailureKind::ProtocolError : FailureKind::Exited;
    Fail(side, kind, problem, Termination::Abandoned);
    return false;
  }

  // Asks the mover's engine for a move; false when the game ended because it failed.
  bool Move(Side mover, bool drawOffered, MoveReply& reply) {
    GameEngine& engine = engines[mover];
    const SearchLimit& limit = engine.limit;
    MoveRequest request;
    request.fen = referee.RootFen();
    request.moves = referee.MovesSinceRoot();
    request.redToMove = mover == Red;
    request.limit = limit;
    const SearchLimit& other = engines[opponentOf(mover)].limit;
    request.ownMs = clocks[mover].leftMs;
    request.opponentMs = clocks[opponentOf(mover)].leftMs;
    request.ownIncrementMs = limit.incrementMs;
    request.opponentIncrementMs = other.incrementMs;
    request.ownMovesToGo = clocks[mover].movesToGo;
    request.opponentMovesToGo = clocks[opponentOf(mover)].movesToGo;
    request.drawOffered = drawOffered;
    // The wait follows the limit in force: the reply timeout for a depth search, the move time
    // plus margin, or the clock plus margin. With 5000 ms left and a margin of 50, the engine has
    // 5050 ms to answer.
    i64 waitMs = settings.replyTimeoutMs;
    if (limit.depth == 0 && limit.moveTimeMs > 0) waitMs = limit.moveTimeMs + settings.marginMs;
    if (UsesClock(limit)) waitMs = clocks[mover].leftMs + settings.marginMs;
    // Far beyond any real wait, and far inside the clock's range however increments added up.
    waitMs = std::min<i64>(waitMs, MaxWaitMs);
    reply = engine.client->Search(request, Clock::now() + std::chrono::milliseconds(waitMs));
    switch (reply.kind) {
      case ReplyKind::Move:
        // Only a missing word is caught here; a word that is no legal move goes back to Play,
        // which reports it as malformed or illegal.
        if (!reply.word.empty()) return true;
        Fail(mover, FailureKind::ProtocolError, "\"bestmove\" without a move", Termination::RulesInfraction);
        return false;
      case ReplyKind::NoMove:
        Fail(mover, FailureKind::NoBestMove, "\"nobestmove\" in a live position", Termination::RulesInfraction);
        return false;
      case ReplyKind::Exited:
      case ReplyKind::Unreachable:
        Fail(mover, FailureKind::Exited, "engine " + Ended(*engine.client), Termination::Abandoned);
        return false;
      case ReplyKind::Timeout:
        if (UsesClock(limit) || limit.moveTimeMs > 0) {
          // The flag fell while the engine was still thinking: a loss, not a failure.
          engine.client->Quit();
          Finish({WinFor(mover != Red), Ending::LossOnTime, NameOf(mover) + " loses on time"},
                 Termination::TimeForfeit);
        } else {
          // With neither a clock nor a move time no flag can fall, so silence counts as the
          // engine's failure.
          Fail(mover, FailureKind::Timeout, "no reply within " + Seconds(waitMs) + " s", Termination::Abandoned);
        }
        return false;
    }
    return false;
  }

  const std::string& NameOf(Side side) const { return side == Red ? record.redName : record.blackName; }

  static std::string Ended(EngineClient& client) {
    // The description is empty while the process still runs, so the engine can only have stopped
    // taking input.
    const std::string& how = client.ExitDescription();
    return how.empty() ? "closed its input" : how;
  }

  // Takes the move's time off the clock; the reason of a time loss, else empty.
  std::string ChargeClock(Side mover, i64 elapsedMs) {
    const SearchLimit& limit = engines[mover].limit;
    // A fixed move time carries nothing over between moves. At 1000 ms with a margin of 50, a move
    // of 1050 ms stands and one of 1051 ms loses.
    if (limit.depth == 0 && limit.moveTimeMs > 0) {
      return elapsedMs > limit.moveTimeMs + settings.marginMs ? NameOf(mover) + " loses on time" : std::string();
    }
    if (!UsesClock(limit)) return {};
    return ChargeMove(clocks[mover], limit, elapsedMs, settings.marginMs) ? std::string()
                                                                          : NameOf(mover) + " loses on time";
  }

  // Fills the member record and returns a copy, so callers inside Move and Ready may ignore the
  // result.
  GameRecord Finish(const Ruling& ruling, Termination termination) {
    record.outcome = ruling.outcome;
    record.ending = ruling.ending;
    record.reason = ruling.reason;
    record.termination = termination;
    return record;
  }

  GameRecord Fail(Side offender, FailureKind kind, const std::string& what, Termination termination) {
    EngineClient& client = *engines[offender].client;
    record.failure = kind;
    record.offenderRed = offender == Red;
    // The transcript is copied before Quit, so it ends with the exchange that led to the failure.
    record.failureLines = client.Transcript();
    client.Quit();
    return Finish({WinFor(offender != Red), Ending::Failure, NameOf(offender) + ": " + what}, termination);
  }

  const GameSettings& settings;
  GameEngine engines[2];  // indexed by side: black 0, red 1
  SideClock clocks[2];
  Referee referee;
  ScoreTrail trail;
  GameRecord record;
};

}  // namespace

GameRecord PlayGame(const Opening& opening, GameEngine red, GameEngine black, const GameSettings& settings) {
  return GamePlay(opening, red, black, settings).Play();
}

const char* ResultText(Outcome outcome) {
  switch (outcome) {
    case Outcome::RedWins:
      return "1-0";
    case Outcome::BlackWins:
      return "0-1";
    case Outcome::Draw:
      return "1/2-1/2";
    default:
      return "*";
  }
}

}  // namespace zem::match
