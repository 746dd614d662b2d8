#include "support/system_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include "support/text_codec.h"

namespace zem {

MxStringW MxExecutablePath() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return MxStringW();
  return FromCodePage(path, i32(n), DefaultCodePage);
}

MxStringW MxWorkingDirectory() {
  char path[4096];
  if (::getcwd(path, sizeof path) == nullptr) return MxStringW();
  return FromCodePage(path, DefaultCodePage);
}

bool MxIsReadableFile(const MxStringW& path) {
  const std::string name = path.ToUtf8();
  struct stat status {};
  return ::stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(name.c_str(), R_OK) == 0;
}

std::FILE* MxOpenFile(const std::string& utf8Path, const char* mode) { return std::fopen(utf8Path.c_str(), mode); }

bool MxReplaceFile(const std::string& fromUtf8, const std::string& toUtf8) {
  return std::rename(fromUtf8.c_str(), toUtf8.c_str()) == 0;
}

bool MxStringW::MakeFullPath(i32& filePart) {
  if (IsEmpty()) return false;
  MxStringW path;
  if (Text()[0] != u'/') {
    // Relative: against the current directory.
    char directory[4096];
    if (::getcwd(directory, sizeof directory) == nullptr) return false;
    path = FromCodePage(directory, DefaultCodePage);
    path.Append(u'/');
  }
  path.Append(*this);

  // Normalise without touching the file system (the file need not exist): collapse repeated
  // separators, drop "." and let ".." remove the name before it (the root is its own parent).
  MxStringW result(u"/");
  const char16_t* text = path.Text();
  const i32 n = path.Length();
  for (i32 i = 0; i < n;) {
    while (i < n && text[i] == u'/') ++i;
    i32 end = i;
    while (end < n && text[end] != u'/') ++end;
    const i32 count = end - i;
    const bool dot = count == 1 && text[i] == u'.';
    const bool dotDot = count == 2 && text[i] == u'.' && text[i + 1] == u'.';
    if (dotDot && result.Length() > 1) {
      result.SetLength(result.Length() - 1);           // the separator after the last name
      result.SetLength(result.ReverseFind(u'/') + 1);  // the last name
    } else if (count > 0 && !dot && !dotDot) {
      result.Append(text + i, count);
      result.Append(u'/');
    }
    i = end;
  }
  // A trailing separator stays only when the text asked for one; then there is no file part.
  const bool trailingSeparator = text[n - 1] == u'/';
  if (!trailingSeparator && result.Length() > 1) result.SetLength(result.Length() - 1);
  Assign(result);
  filePart = At(length - 1) == u'/' ? NotFound : ReverseFind(u'/') + 1;
  return true;
}

void MxStringW::EnsureTrailingSeparator() {
  TrimRight();
  if (IsEmpty() || At(length - 1) != u'/') Append(u'/');
}

}  // namespace zem
