/*
 * Builds the paths where shipped files and the opening book may lie and picks the first that can
 * be read. The executable's path gives both the directories to search and the book's file name.
 * The candidate builders only compose text; the disk is consulted when a list reaches
 * FirstReadableFile. A shared file that is not found gives an empty path, while the book search
 * falls back to its first candidate.
 */
#include "protocol/program_files.h"

#include <string>
#include <utility>

#include "support/system_paths.h"

namespace zem {

MxStringW ExecutablePath() { return MxExecutablePath(); }

MxStringW WorkingDirectory() { return MxWorkingDirectory(); }

std::vector<MxStringW> SharedFileCandidates(const MxStringW& executablePath, const MxStringW& fileName) {
  MxStringW executable(executablePath);
  i32 filePart = MxStringW::NotFound;
  if (!executable.MakeFullPath(filePart) || filePart == MxStringW::NotFound) return {};
  // Left keeps the separator before the file name, so names can be appended directly: /opt/bin/zem
  // gives /opt/bin/ here and /opt/share/zem/ below.
  MxStringW beside = executable.Left(filePart);
  // The executable's path is absolute, so the ".." is resolved by name alone.
  MxStringW installed = beside;
  installed.Append(u"../share/zem/");
  installed.MakeFullPath(filePart);
  beside.Append(fileName);
  installed.Append(fileName);
  return {beside, installed};
}

MxStringW FirstReadableFile(const std::vector<MxStringW>& paths) {
  for (const MxStringW& path : paths) {
    if (MxIsReadableFile(path)) return path;
  }
  return MxStringW();
}

MxStringW FindSharedFile(const MxStringW& fileName) {
  return FirstReadableFile(SharedFileCandidates(ExecutablePath(), fileName));
}

namespace {

// The executable's file name without its extension, and ".DAT". Only a dot in the file name is
// an extension: one in a directory name stays.
MxStringW BookFileName(const MxStringW& executablePath) {
  MxStringW executable(executablePath);
  i32 filePart = MxStringW::NotFound;
  MxStringW fileName;
  if (executable.MakeFullPath(filePart) && filePart != MxStringW::NotFound) {
    fileName = executable.Mid(filePart);
  }
  // Only the last dot counts: zem.v2.exe becomes zem.v2.DAT. With no known file name the result is
  // just ".DAT".
  const i32 dot = fileName.ReverseFind(u'.');
  MxStringW name(dot == MxStringW::NotFound ? fileName : fileName.Left(dot));
  name.Append(u".DAT");
  return name;
}

}  // namespace

MxStringW BookPathFor(const MxStringW& executablePath, const MxStringW& directory) {
  MxStringW path(directory);
  path.EnsureTrailingSeparator();
  path.Append(BookFileName(executablePath));
  return path;
}

std::vector<MxStringW> BookPathCandidates(const MxStringW& executablePath, const MxStringW& workingDirectory) {
  // This entry is added unconditionally, so the list is never empty even without shared
  // candidates; FindBookPath relies on that when it calls front().
  std::vector<MxStringW> candidates{BookPathFor(executablePath, workingDirectory)};
  for (MxStringW& shared : SharedFileCandidates(executablePath, BookFileName(executablePath))) {
    candidates.push_back(std::move(shared));
  }
  return candidates;
}

MxStringW FindBookPath(const MxStringW& executablePath, const MxStringW& workingDirectory) {
  const std::vector<MxStringW> candidates = BookPathCandidates(executablePath, workingDirectory);
  const MxStringW found = FirstReadableFile(candidates);
  return found.IsEmpty() ? candidates.front() : found;
}

MxStringW DefaultBookPath() { return FindBookPath(ExecutablePath(), WorkingDirectory()); }

}  // namespace zem
