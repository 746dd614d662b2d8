#pragma once

// What one "go" asks of the search, in either dialect; filled before each RunSearch.

#include <vector>

#include "support/int_types.h"

namespace zem {

// Flags: a UCI "go" may give a node limit and a clock together, and the first reached ends the
// search. The depth limit always applies.
enum SearchMode : i32 {
  ModeDepth = 0,  // no clock: "go depth", "go infinite"
  ModeNodes = 1,  // node limit
  ModeClock = 2,  // the clock forms of "go"
};

struct SearchLimits {
  i32 mode = ModeDepth;
  i32 depthLimit = 1;      // last iteration, 1..MaxDepth
  u64 nodeLimit = 1;       // with ModeNodes: main plus quiescence nodes
  u32 pollMask = 4095;     // input is polled every pollMask + 1 main nodes
  u64 timeCheckAfter = 1;  // with ModeClock: the end-of-iteration rule applies after this many ms
  u64 timeTarget = 1;      // with ModeClock: budget compared at the end of an iteration
  u64 timeHardLimit = 1;   // with ModeClock: the input poll stops the search beyond this (not pondering)
  // With ModeClock: the end of each iteration weighs the target by how settled the search is
  // (time_manager.h) instead of the classical halving rule.
  bool adaptiveClock = false;
  i32 mateMoves = 0;             // a mate in this many moves or fewer ends the search; 0: none
  std::vector<u32> searchMoves;  // the root is restricted to these; empty: every move
  // Whether the answer waits until the controller stops the search: always ("go infinite" of
  // UCI), or while the search ponders (every UCI search). UCCI answers when the search ends.
  bool holdAnswer = false;
  bool holdAnswerWhilePondering = false;
};

}  // namespace zem
