#pragma once

#include <vector>

#include "protocol/program_files.h"
#include "search/pruning.h"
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
  i32 pruningLevel = DefaultPruningLevel;  // PruningNone .. PruningLarge: the search's selectivity
  MxStringW bookPath;          // the opening book file
  i32 threads = 1;             // search threads, 1 to the machine's hardware threads
};

// The default book path: the first of BookPathCandidates for this process that is a readable
// regular file, or the first candidate (the working-directory rule) when none is.
MxStringW DefaultBookPath();
// The book file named after the executable in a directory: the directory, "/", the executable's
// file name without its extension, and ".DAT". Only a dot in the file name is cut, never one in
// a directory.
MxStringW BookPathFor(const MxStringW& executablePath, const MxStringW& directory);
// Where a default book is looked for, in order: the working directory at start-up, then the
// shipped book (SharedFileCandidates: beside the executable, then ../share/zem relative to it).
std::vector<MxStringW> BookPathCandidates(const MxStringW& executablePath, const MxStringW& workingDirectory);
// The choice of DefaultBookPath on given texts, so that it can be checked without moving the
// process: it looks only at the candidate files.
MxStringW FindBookPath(const MxStringW& executablePath, const MxStringW& workingDirectory);

// The option lines of the "ucci" reply, showing the given values: the five of the protocol and
// the pruning level.
void AnnounceOptions(TextChannel& channel, const EngineSettings& settings);

}  // namespace zem
