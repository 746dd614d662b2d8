#pragma once

// The files that ship with the program, found the same way in the build tree and when installed:
// the build puts them beside the executables, an installation under share/zem beside bin/.
#include <vector>

#include "support/wide_string.h"

namespace zem {

// The running executable's absolute path (from /proc/self/exe), or empty.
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

}  // namespace zem
