#pragma once

// One command line parsed into a fresh record, for the tests of the parser and of the commands.

#include "protocol/ucci_command.h"

namespace zem {

inline UcciCommand Parse(const char* line) {
  UcciCommand command;
  ParseCommandLine(MxStringW::FromAscii(line), command);
  return command;
}

}  // namespace zem
