#pragma once

#include "support/int_types.h"
#include "support/wide_string.h"

namespace zem {

class TextChannel;

// The engine's option fields with their start-up values, in the order they stand in the engine.
struct EngineSettings {
  bool useMillisec = true;     // false: the go times are in seconds
  bool quitRequested = false;  // leave the command loop after the current command
  bool ponder = false;         // the running search is a ponder search
  bool drawOffered = false;
  bool batch = false;          // no input is read during a search
  bool debug = false;
  bool useBook = true;
  bool pruning = false;
  bool idleSleep = false;
  MxStringW bookPath;          // the opening book file
  i32 threads = 1;             // search threads, 1 to the machine's hardware threads
};

// The default book path: the working directory at start-up, "/", the executable's file name
// without its extension, and ".DAT". Only a dot in the file name is cut, never one in a directory.
MxStringW DefaultBookPath();
// The same rule on given texts, so that it can be checked without moving the process.
MxStringW BookPathFor(const MxStringW& executablePath, const MxStringW& workingDirectory);
// The running executable's absolute path (from /proc/self/exe), or empty.
MxStringW ExecutablePath();
// The current working directory, or empty.
MxStringW WorkingDirectory();

// The five option lines of the "ucci" reply, showing the given values.
void AnnounceOptions(TextChannel& channel, const EngineSettings& settings);

}  // namespace zem
