#pragma once

// How a game ended: one enumeration, and one table of its names. Programs tell endings apart by
// the enumeration (or its name), never by a ruling's reason, which is text for people and may
// carry a number, a side or a detail ("no capture in 60 moves", "Red resigns").

#include <string_view>

namespace zem::match {

enum class Ending {
  None,
  Checkmate,
  Stalemate,
  Repetition,
  PerpetualCheck,
  PerpetualChase,
  NoCapture,
  GameLength,
  Resignation,
  DrawAgreed,
  LossOnTime,
  AdjudicatedOnScore,
  AdjudicatedDrawOnScore,
  Adjudicated,
  NoMoveFound,
  Failure,
  BadOpening,
  MatchStopped,
};

struct EndingNameRow {
  Ending ending;
  std::string_view name;
};

// Where a reason is the ending alone, it is this name.
constexpr EndingNameRow EndingNames[] = {
    {Ending::None, ""},
    {Ending::Checkmate, "checkmate"},
    {Ending::Stalemate, "stalemate"},
    {Ending::Repetition, "repetition"},
    {Ending::PerpetualCheck, "perpetual check"},
    {Ending::PerpetualChase, "perpetual chase"},
    {Ending::NoCapture, "no capture"},
    {Ending::GameLength, "game length"},
    {Ending::Resignation, "resignation"},
    {Ending::DrawAgreed, "draw agreed"},
    {Ending::LossOnTime, "loss on time"},
    {Ending::AdjudicatedOnScore, "adjudicated on score"},
    {Ending::AdjudicatedDrawOnScore, "adjudicated draw on score"},
    {Ending::Adjudicated, "adjudicated"},
    {Ending::NoMoveFound, "no move found"},
    {Ending::Failure, "failure"},
    {Ending::BadOpening, "bad opening"},
    {Ending::MatchStopped, "match stopped"},
};

constexpr std::string_view EndingName(Ending ending) {
  for (const EndingNameRow& row : EndingNames) {
    if (row.ending == ending) return row.name;
  }
  return {};
}

// The ending of a name, None for one that names none.
constexpr Ending EndingNamed(std::string_view name) {
  for (const EndingNameRow& row : EndingNames) {
    if (row.name == name) return row.ending;
  }
  return Ending::None;
}

}  // namespace zem::match
