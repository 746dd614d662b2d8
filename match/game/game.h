#pragma once

// One game between two started (or startable) engines: the clocks on the monotonic clock, every
// reply checked by the referee, and a record of the moves, the result and why.

#include <atomic>
#include <string>
#include <vector>

#include "match/engine/engine_client.h"
#include "match/game/referee.h"
#include "support/int_types.h"

namespace zem::match {

struct Opening {
  std::string fen;                 // the start position unless the line gave one
  std::vector<std::string> moves;  // played before the engines take over
  std::string text;                // the line as written
};

// Adjudication on both engines' scores: for `moves` moves of each side in a row.
struct ScoreRule {
  i32 score = 0;
  i32 moves = 0;  // 0: off
};

struct GameSettings {
  RuleLimits rules;
  i64 marginMs = 50;           // a move may come this much after the flag
  i64 replyTimeoutMs = 60000;  // the longest wait for a move without a clock
  ScoreRule resign;
  ScoreRule draw;
  // Set by the runner when the match is decided: a game in play ends after the current move.
  const std::atomic<bool>* stopMatch = nullptr;
};

enum class FailureKind { None, IllegalMove, Exited, Timeout, ProtocolError, NoBestMove };

struct PlayedMove {
  std::string move;
  bool hasScore = false;
  i32 score = 0;  // from the mover's side
  i32 depth = 0;
  i64 timeMs = 0;
};

enum class Termination { Normal, TimeForfeit, RulesInfraction, Adjudication, Abandoned };

struct GameRecord {
  Opening opening;
  std::string redName, blackName;
  std::vector<PlayedMove> moves;
  Outcome outcome = Outcome::None;
  Ending ending = Ending::None;
  std::string reason;
  Termination termination = Termination::Normal;
  FailureKind failure = FailureKind::None;
  bool offenderRed = false;               // with a failure: who failed
  std::vector<std::string> failureLines;  // the offender's last lines exchanged
  bool cutShort = false;                  // ended unfinished because the match was stopped
};

struct GameEngine {
  EngineClient* client = nullptr;
  SearchLimit limit;
  bool reused = false;  // it played a game before: a new-game command is due
};

// Plays from the opening to the end. A failing engine is stopped, so that a reused one starts
// afresh next time.
GameRecord PlayGame(const Opening& opening, GameEngine red, GameEngine black, const GameSettings& settings);

// "1-0", "0-1", "1/2-1/2" or "*".
const char* ResultText(Outcome outcome);

}  // namespace zem::match
