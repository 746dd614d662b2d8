#include "protocol/program_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/text_codec.h"

namespace zem {

MxStringW ExecutablePath() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return MxStringW();
  return FromCodePage(path, i32(n), DefaultCodePage);
}

MxStringW WorkingDirectory() {
  char path[4096];
  if (::getcwd(path, sizeof path) == nullptr) return MxStringW();
  return FromCodePage(path, DefaultCodePage);
}

std::vector<MxStringW> SharedFileCandidates(const MxStringW& executablePath, const MxStringW& fileName) {
  MxStringW executable(executablePath);
  i32 filePart = MxStringW::NotFound;
  if (!executable.MakeFullPath(filePart) || filePart == MxStringW::NotFound) return {};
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
    const std::string name = path.ToUtf8();
    struct stat status {};
    if (::stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(name.c_str(), R_OK) == 0) {
      return path;
    }
  }
  return MxStringW();
}

MxStringW FindSharedFile(const MxStringW& fileName) {
  return FirstReadableFile(SharedFileCandidates(ExecutablePath(), fileName));
}

}  // namespace zem
