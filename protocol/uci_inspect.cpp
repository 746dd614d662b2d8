// The convenience commands of UCI mode: "d" shows the board, "eval" the evaluation, "go perft N"
// the leaf counts of the legal move tree.
#include <cstdio>
#include <string>

#include "board/perft.h"
#include "board/position.h"
#include "eval/eval_report.h"
#include "eval/evaluate.h"
#include "protocol/uci_session.h"

namespace zem {

namespace {

constexpr i32 Ranks = 10;
constexpr i32 Files = 9;

void Write(TextChannel& channel, const std::string& line) { channel.WriteLine(MxStringW::FromAscii(line.c_str())); }

// The FEN's placement part expanded to one row of nine characters per rank, rank 9 first.
std::string ExpandedRows(const std::string& placement) {
  std::string rows;
  for (char c : placement) {
    if (c == ' ') break;
    if (c >= '1' && c <= '9') {
      rows.append(static_cast<std::size_t>(c - '0'), '.');
    } else if (c != '/') {
      rows.push_back(c);
    }
  }
  return rows;
}

}  // namespace

void PrintBoard(TextChannel& channel, const Position& position) {
  const std::string fen = fenOf(position);
  const std::string rows = ExpandedRows(fen);
  const std::string border = "  +" + std::string(2 * Files + 1, '-') + "+";
  Write(channel, border);
  for (i32 r = 0; r < Ranks; ++r) {
    // Black's back rank, rank 9 in move text, comes first.
    std::string line = std::to_string(Ranks - 1 - r) + " |";
    for (i32 f = 0; f < Files; ++f) {
      const std::size_t at = static_cast<std::size_t>(r * Files + f);
      line += ' ';
      line += at < rows.size() ? rows[at] : '?';
    }
    Write(channel, line + " |");
  }
  Write(channel, border);
  Write(channel, "    a b c d e f g h i");
  Write(channel, "Fen: " + fen);
  char key[32];
  std::snprintf(key, sizeof key, "%016llX", static_cast<unsigned long long>(position.key));
  Write(channel, std::string("Key: ") + key);
}

void PrintEvaluation(TextChannel& channel, Position& position) {
  PrepareEvaluation(position);
  for (const std::string& line : EvaluationReport(position)) Write(channel, line);
}

void PrintPerft(TextChannel& channel, Position& position, i32 depth) {
  u64 total = 0;
  if (depth <= 0) {
    total = perft(position, 0);
  } else {
    Move moves[MaxMoveEntries];
    const int count = generateLegalMoves(position, moves);
    for (int i = 0; i < count; ++i) {
      position.makeMove(moves[i]);
      const u64 below = perft(position, depth - 1);
      position.unmakeMove();
      total += below;
      Write(channel, moveToText(moves[i]) + ": " + std::to_string(below));
    }
  }
  Write(channel, "");
  Write(channel, "Nodes searched: " + std::to_string(total));
}

}  // namespace zem
