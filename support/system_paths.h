#pragma once

// The system's side of file names: the running executable, the working directory, whether a
// path names a readable file, and a UTF-8 name as the system's file name (wide on Windows), so
// that names outside ASCII open everywhere. MxStringW::MakeFullPath and EnsureTrailingSeparator
// are the platform's as well: "/" on Linux; drive letters, "\" (and "/") on Windows.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/wide_string.h"

namespace zem {

// The running executable's absolute path, or empty.
MxStringW MxExecutablePath();
// The current working directory, or empty.
MxStringW MxWorkingDirectory();
// Whether the path names a regular file that this process may read.
bool MxIsReadableFile(const MxStringW& path);

// std::fopen by a UTF-8 name.
std::FILE* MxOpenFile(const std::string& utf8Path, const char* mode);
// Renames from over to, replacing a file of that name (std::rename does not on Windows); false
// with errno set when it cannot.
bool MxReplaceFile(const std::string& fromUtf8, const std::string& toUtf8);

// A UTF-8 file name (MxStringW::ToUtf8) for the standard library's file streams.
inline std::filesystem::path MxFileSystemPath(std::string_view utf8) {
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

}  // namespace zem
