#pragma once

// The files that ship with the program, found the same way in the build tree and when installed:
// the build puts them beside the executables, an installation under share/zem beside bin/.
#include <vector>

#include "support/wide_string.h"

namespace zem {

// The running executable's absolute path, or empty.
MxStringW ExecutablePath();
// The current working directory, or empty.
MxStringW WorkingDirectory();

// Where a shipped file is looked for, in order: beside the executable, and in ../share/zem
// relative to it. None when the executable's path is not known.
std::vector<MxStringW> SharedFileCandidates(const MxStringW& executablePath, const MxStringW& fileName);
// The first of the given paths that names a readable regular file, or empty.
MxStringW FirstReadableFile(const std::vector<MxStringW>& paths);
// The shipped file of that name for this process (SharedFileCandidates), or empty.
MxStringW FindSharedFile(const MxStringW& fileName);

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

}  // namespace zem
