#pragma once

// The notes both dialects give, as "info string", on input that is not taken as written.

#include <string>

#include "support/wide_string.h"

namespace zem {

// A position command whose FEN was refused for the reason given (SetPosition).
inline MxStringW RefusedPositionNote(const std::string& fault) {
  return MxStringW::FromAscii(("position: refused, " + fault + "; the position stays as it was").c_str());
}

// A book file option (named as the dialect names it) set to a file that cannot be read.
inline MxStringW UnreadableBookNote(const char* option, const MxStringW& path) {
  MxStringW note = MxStringW::FromAscii(option);
  note.AppendAscii(": no readable file ");
  note.Append(path);
  note.AppendAscii(": no book moves until it can be read");
  return note;
}

}  // namespace zem
