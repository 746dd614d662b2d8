#pragma once

// What a record file holds: counts, the balance of results and a histogram of the scores.

#include <array>
#include <string>
#include <vector>

#include "support/int_types.h"

namespace zem::selfplay {

struct RecordStats {
  u64 files = 0;
  u64 records = 0;
  // Games as the trainer tells them apart: a game starts with a file, or where the ply does not
  // rise or the result changes.
  u64 games = 0;
  u64 leftoverBytes = 0;  // after the last whole record of each file, summed
  u64 filesWithLeftovers = 0;
  u64 invalid = 0;  // records that do not unpack
  u64 blackToMove = 0;
  u64 redWins = 0;  // positions of games red won
  u64 draws = 0;
  u64 blackWins = 0;
  u64 mateScores = 0;  // beyond the mate zone
  i64 scoreSum = 0;    // side to move's view, mate scores left out
  u64 absScoreSum = 0;
  u32 maxPly = 0;
  u64 plySum = 0;
  // Scores from the side to move in bins of ScoreBinWidth from -ScoreBinLimit to ScoreBinLimit;
  // the first and last bins also hold everything beyond.
  static constexpr i32 ScoreBinWidth = 100;
  static constexpr i32 ScoreBinLimit = 1000;
  std::array<u64, 2 * ScoreBinLimit / ScoreBinWidth> scoreBins{};
  // The last record read, for telling games apart.
  bool gameOpen = false;
  u16 lastPly = 0;
  i8 lastResult = 0;
};

// Adds the file's whole records to the statistics, and the bytes after them (a write cut short)
// to the leftovers; the reason when it cannot be read.
std::string AddRecordStats(const std::string& path, RecordStats& stats);
// The statistics as report lines.
std::vector<std::string> FormatRecordStats(const RecordStats& stats);

}  // namespace zem::selfplay
