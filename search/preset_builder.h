#pragma once

// Turns the readable opening lines into the records of the preset move table, and the records
// into the generated header that compiles them into the engine.

#include <string>
#include <string_view>
#include <vector>

#include "board/types.h"
#include "search/hash_table.h"

namespace zem {

// One line of the text: moves from the start position, then the recommended move (0 if none).
struct OpeningLine {
  std::vector<Move> moves;
  Move recommended = NoMove;
  i32 lineNumber = 0;
};

// Lines are move texts separated by spaces, optionally followed by ": move"; "#" starts a
// comment. False with a message naming the line when a word is not a move.
bool ParseOpeningLines(std::string_view text, std::vector<OpeningLine>& lines, std::string& error);
// Two records per line with a recommended move: the position reached and its left-right mirror.
// False with a message when a move cannot be played.
bool BuildPresetRecords(const std::vector<OpeningLine>& lines, std::vector<PresetRecord>& records, std::string& error);
// The C++ header defining PresetRecordCount and PresetRecords.
std::string FormatPresetHeader(const std::vector<PresetRecord>& records, const std::vector<OpeningLine>& lines);

}  // namespace zem
