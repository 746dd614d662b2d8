/*
 * Builds the printed text of a match from game records and the scoreboard, keeping no state of its
 * own. The functions add printf-style pieces to a string through Append and return it, leaving the
 * output to the caller. SummaryText ends with SummaryLine, which can also be called alone. Results
 * are printed as wins, draws and losses, in that order.
 */
#include "match/report/match_report.h"

#include <cstdarg>
#include <cstdio>

namespace zem::match {

namespace {

// printf into a string, for the lines below.
[[gnu::format(printf, 2, 3)]] void Append(std::string& out, const char* format, ...) {
  // One call adds at most 1023 characters and the rest is cut, so text of unknown length is better
  // added to the string directly.
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  const int n = std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  // vsnprintf returns the length the full text would have had, not what it stored, so a cut text
  // needs the smaller count. A negative result means a format error and adds nothing.
  if (n > 0) out.append(text, std::size_t(n) < sizeof text ? std::size_t(n) : sizeof text - 1);
}

const char* VerdictText(SprtVerdict verdict) {
  switch (verdict) {
    case SprtVerdict::AcceptH1:
      return "H1 accepted";
    case SprtVerdict::AcceptH0:
      return "H0 accepted";
    default:
      return "no verdict";
  }
}

}  // namespace

std::string GameLines(i32 game, i32 games, const GameRecord& record, const std::string& aName, const Trinomial& total) {
  std::string out;
  const std::size_t plies = record.opening.moves.size() + record.moves.size();
  // The game index counts from 0 and is printed from 1. Opening moves count towards the length,
  // and a half-finished move is rounded up: 61 plies print as 31 moves.
  Append(out, "game %d/%d: %s (red) vs %s: %s %s, %zu moves; %s %d-%d-%d\n", game + 1, games, record.redName.c_str(),
         record.blackName.c_str(), ResultText(record.outcome), record.reason.c_str(), (plies + 1) / 2, aName.c_str(),
         total.wins, total.draws, total.losses);
  if (record.failure != FailureKind::None) {
    Append(out, "  failure (%s), last lines of %s:\n", FailureName(record.failure),
           (record.offenderRed ? record.redName : record.blackName).c_str());
    // Added without Append, so a long engine line is not cut.
    for (const std::string& line : record.failureLines) out += "    " + line + "\n";
  }
  return out;
}

std::string StatusLine(const Scoreboard& board, i32 scheduled, i32 playing, const std::string& aName,
                       const std::optional<SprtBounds>& sprt) {
  std::string out;
  const EloEstimate e = EstimateElo(board.total);
  Append(out, "[%d/%d, %d playing] %s %d-%d-%d elo %.1f +- %.1f", board.finished, scheduled, playing, aName.c_str(),
         board.total.wins, board.total.draws, board.total.losses, e.elo, e.margin);
  // The elo figure comes from single games, while the ratio comes from the pentanomial counts of
  // game pairs, so the two rest on different tallies.
  if (sprt) Append(out, " llr %.2f", SprtLlr(board.pentanomial, *sprt));
  return out;
}

std::string SummaryText(const Scoreboard& board, const SummaryHeading& heading) {
  std::string out;
  Append(out, "games %d of %d; %s as red %d-%d-%d, as black %d-%d-%d\n", board.finished, heading.scheduled,
         heading.a.c_str(), board.asRed.wins, board.asRed.draws, board.asRed.losses, board.asBlack.wins,
         board.asBlack.draws, board.asBlack.losses);
  out += "endings:";
  // Keeps the comma away from the first ending.
  bool first = true;
  for (const auto& [reason, count] : board.endings) {
    Append(out, "%s %s %d", first ? "" : ",", reason.c_str(), count);
    first = false;
  }
  out += "\n";
  for (const auto& [game, note] : board.failureNotes) out += note + "\n";
  const Pentanomial& p = board.pentanomial;
  // Until a pair is counted there is nothing to estimate from, and the line is left out.
  if (p.Pairs() > 0) {
    const EloEstimate e = EstimateElo(p);
    Append(out, "pentanomial %d-%d-%d-%d-%d (%d pairs): elo %.1f +- %.1f\n", p.counts[0], p.counts[1], p.counts[2],
           p.counts[3], p.counts[4], p.Pairs(), e.elo, e.margin);
  }
  if (heading.sprt) {
    const SprtBounds& s = *heading.sprt;
    Append(out, "sprt elo0=%g elo1=%g alpha=%g beta=%g: llr %.2f (bounds %.2f, %.2f), %s\n", s.elo0, s.elo1, s.alpha,
           s.beta, SprtLlr(p, s), s.Lower(), s.Upper(), VerdictText(board.verdict));
  }
  // The time for a move is in microseconds; with no moves played it prints 0 and avoids the
  // division.
  Append(out, "moves %lld, runner cpu %.3f s, %.1f us a move\n", static_cast<long long>(board.moves),
         heading.runnerCpuSeconds, board.moves > 0 ? heading.runnerCpuSeconds * 1e6 / double(board.moves) : 0.0);
  out += SummaryLine(heading.a, heading.b, board.total, board.failures) + "\n";
  return out;
}

std::string SummaryLine(const std::string& a, const std::string& b, const Trinomial& results, int failures) {
  const EloEstimate e = EstimateElo(results);
  const int games = results.Games();
  // A draw is worth half a point: 10-5-5 over 20 games gives 12.5 points, or 62.5%. With no games
  // the score is shown as an even 50%.
  const double score = games > 0 ? 100.0 * (results.wins + 0.5 * results.draws) / games : 50.0;
  std::string out;
  Append(out, "%s vs %s: %d-%d-%d, score %.1f%%, elo %.1f +- %.1f, los %.1f%%, failures %d", a.c_str(), b.c_str(),
         results.wins, results.draws, results.losses, score, e.elo, e.margin, 100 * LikelihoodOfSuperiority(results),
         failures);
  return out;
}

}  // namespace zem::match
