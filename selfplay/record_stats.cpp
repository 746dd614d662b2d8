/*
 * Streams record files into one running RecordStats and turns the totals into report lines.
 * AddRecordStats hands a file's records to Add, which unpacks each and updates the sums;
 * FormatRecordStats only reads them and derives shares, means and the histogram. The same
 * RecordStats can go through several files, its totals growing with each. Telling games apart
 * depends on the previous valid record, so records must arrive in file order.
 */
#include "selfplay/record_stats.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "search/scores.h"
#include "selfplay/record_file.h"
#include "selfplay/training_record.h"

namespace zem::selfplay {

namespace {

std::string Percent(u64 part, u64 whole) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%",
                whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return text;
}

void Add(RecordStats& stats, const PackedRecord& record) {
  ++stats.records;
  TrainingPosition t;
  // An invalid record counts in records and invalid and nowhere else. The last ply and result stay
  // as they were, so a bad record in the middle of a game does not split it.
  if (!Unpack(record, t)) {
    ++stats.invalid;
    return;
  }
  // With one result throughout, plies 5, 8, 12, 6 make two games, the second starting at 6. An
  // equal ply starts a new game too.
  if (!stats.gameOpen || t.ply <= stats.lastPly || t.redResult != stats.lastResult) ++stats.games;
  stats.gameOpen = true;
  stats.lastPly = t.ply;
  stats.lastResult = t.redResult;
  stats.blackToMove += t.blackToMove;
  if (t.redResult > 0) ++stats.redWins;
  if (t.redResult == 0) ++stats.draws;
  if (t.redResult < 0) ++stats.blackWins;
  stats.maxPly = std::max<u32>(stats.maxPly, t.ply);
  stats.plySum += t.ply;
  // Scores beyond MateZone stay out of both sums so that they do not swamp the means, but the
  // histogram below still counts them.
  if (std::abs(t.score) > MateZone) {
    ++stats.mateScores;
  } else {
    stats.scoreSum += t.score;
    stats.absScoreSum += static_cast<u64>(std::abs(t.score));
  }
  constexpr i32 bins = static_cast<i32>(std::tuple_size_v<decltype(stats.scoreBins)>);
  // With 20 bins, a score of 250 gives 1250 / 100 = bin 12; 1000 gives 20, which the clamp brings
  // back to 19.
  const i32 bin = (t.score + RecordStats::ScoreBinLimit) / RecordStats::ScoreBinWidth;
  ++stats.scoreBins[static_cast<std::size_t>(std::clamp(bin, 0, bins - 1))];
}

}  // namespace

std::string AddRecordStats(const std::string& path, RecordStats& stats) {
  RecordScan scan;
  // Makes the first valid record of this file open a game, even if its ply is above the last one
  // of the previous file.
  stats.gameOpen = false;
  const std::string error = ForEachRecord(
      path,
      [&stats](const PackedRecord& record) {
        Add(stats, record);
        return true;
      },
      scan);
  // Records added before the failure stay in the statistics, but the file and its leftovers are
  // not counted.
  if (!error.empty()) return error;
  ++stats.files;
  stats.leftoverBytes += scan.leftoverBytes;
  stats.filesWithLeftovers += scan.leftoverBytes != 0;
  return {};
}

std::vector<std::string> FormatRecordStats(const RecordStats& s) {
  std::vector<std::string> lines;
  const u64 valid = s.records - s.invalid;
  if (s.files > 1) lines.push_back("files " + std::to_string(s.files));
  lines.push_back("records " + std::to_string(s.records) + " (" + std::to_string(s.records * RecordBytes) + " bytes)");
  lines.push_back("games " + std::to_string(s.games));
  if (s.files == 1) {
    // The records hold no game numbers: counted from the run's first game they give the next.
    lines.push_back("last game " + (s.games == 0 ? std::string("none") : "F+" + std::to_string(s.games - 1)) +
                    " (of a run begun at --first-game F): go on with --first-game F+" + std::to_string(s.games));
  }
  if (s.leftoverBytes != 0) {
    lines.push_back("left over " + std::to_string(s.leftoverBytes) + " bytes after the last whole record" +
                    (s.files > 1 ? " in " + std::to_string(s.filesWithLeftovers) + " files" : std::string()) +
                    " (a write cut short: selfplay --out cuts them off before it appends)");
  }
  lines.push_back("invalid " + std::to_string(s.invalid));
  lines.push_back("side to move red " + std::to_string(valid - s.blackToMove) + " black " +
                  std::to_string(s.blackToMove));
  lines.push_back("results red won " + Percent(s.redWins, valid) + " draw " + Percent(s.draws, valid) + " black won " +
                  Percent(s.blackWins, valid) + " (of positions)");
  // The means divide by the positions whose scores went into the sums, hence without the mate
  // scores.
  const u64 scored = valid - s.mateScores;
  char text[128];
  std::snprintf(text, sizeof text, "score mean %.1f mean |score| %.1f mate scores %llu",
                scored == 0 ? 0.0 : static_cast<double>(s.scoreSum) / static_cast<double>(scored),
                scored == 0 ? 0.0 : static_cast<double>(s.absScoreSum) / static_cast<double>(scored),
                static_cast<unsigned long long>(s.mateScores));
  lines.push_back(text);
  std::snprintf(text, sizeof text, "ply mean %.1f max %u",
                valid == 0 ? 0.0 : static_cast<double>(s.plySum) / static_cast<double>(valid), s.maxPly);
  lines.push_back(text);
  lines.push_back("score histogram (side to move)");
  const u64 most = *std::max_element(s.scoreBins.begin(), s.scoreBins.end());
  for (std::size_t b = 0; b < s.scoreBins.size(); ++b) {
    // The inverse of the binning in Add: bin 12 starts at 12 * 100 - 1000 = 200.
    const i32 low = static_cast<i32>(b) * RecordStats::ScoreBinWidth - RecordStats::ScoreBinLimit;
    const std::string from = b == 0 ? "    -inf" : std::to_string(low);
    const std::string to = b + 1 == s.scoreBins.size() ? "+inf" : std::to_string(low + RecordStats::ScoreBinWidth);
    // The fullest bin gets 40 marks and the others their share rounded down, so a bin below a
    // fortieth of it shows none.
    const int bar = most == 0 ? 0 : static_cast<int>(40 * s.scoreBins[b] / most);
    std::snprintf(text, sizeof text, "%8s..%-5s %10llu %s", from.c_str(), to.c_str(),
                  static_cast<unsigned long long>(s.scoreBins[b]),
                  std::string(static_cast<std::size_t>(bar), '#').c_str());
    lines.push_back(text);
  }
  return lines;
}

}  // namespace zem::selfplay
