/*
 * Answers path questions through the wide Win32 calls, converting between MxStringW or UTF-8 names
 * and wchar_t at the edges. Calls that fill a buffer return a length that also tells whether the
 * buffer was large enough, and the code retries or gives up on that basis. Failures come back as
 * an empty string, false or a null FILE pointer.
 */
#include "support/system_paths.h"

#include <windows.h>

#include <cerrno>
#include <vector>

namespace zem {

namespace {

// Both types are 16 bits wide here, so the text is reinterpreted, not copied. The pointer must not
// outlive the string or a change to it.
const wchar_t* Wide(const MxStringW& text) { return reinterpret_cast<const wchar_t*>(text.Text()); }

MxStringW FromWide(const wchar_t* text, DWORD count) {
  MxStringW result;
  result.Append(reinterpret_cast<const char16_t*>(text), i32(count));
  return result;
}

}  // namespace

MxStringW MxExecutablePath() {
  // Long paths, and so a larger buffer, where the system has them turned on.
  for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
    std::vector<wchar_t> path(size);
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), size);
    if (n == 0) return MxStringW();
    // A truncated path returns n equal to size, so only a smaller n is complete; otherwise the
    // buffer doubles from 260 to 520 and so on.
    if (n < size) return FromWide(path.data(), n);
  }
  return MxStringW();
}

MxStringW MxWorkingDirectory() {
  // With no buffer the call returns the size including the terminator; the second call returns the
  // length without it. A result above size means that the directory changed to a longer one in
  // between.
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return MxStringW();
  std::vector<wchar_t> path(size + 1);
  const DWORD n = GetCurrentDirectoryW(size + 1, path.data());
  if (n == 0 || n > size) return MxStringW();
  return FromWide(path.data(), n);
}

bool MxIsReadableFile(const MxStringW& path) {
  if (path.IsEmpty()) return false;
  const DWORD attributes = GetFileAttributesW(Wide(path));
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  // Attributes do not show whether this process may read the file, so it is opened to find out.
  // The type check then rules out devices.
  HANDLE file = CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool disk = GetFileType(file) == FILE_TYPE_DISK;
  CloseHandle(file);
  return disk;
}

std::FILE* MxOpenFile(const std::string& utf8Path, const char* mode) {
  const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(MxFileSystemPath(utf8Path).c_str(), wideMode.c_str());
}

bool MxReplaceFile(const std::string& fromUtf8, const std::string& toUtf8) {
  if (MoveFileExW(MxFileSystemPath(fromUtf8).c_str(), MxFileSystemPath(toUtf8).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
    return true;
  }
  // Callers can tell a denied access from other failures, which all become EIO.
  errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return false;
}

bool MxStringW::MakeFullPath(i32& filePart) {
  if (IsEmpty()) return false;
  // The system resolves drive letters, the drive's own current directory, "\" and "/", "." and
  // ".." and UNC names; the file need not exist.
  wchar_t* namePart = nullptr;
  // This size counts the terminator, while a successful call below returns the length without it;
  // hence n < size means that the path fitted.
  DWORD size = GetFullPathNameW(Wide(*this), 0, nullptr, nullptr);
  if (size == 0) return false;
  std::vector<wchar_t> full;
  DWORD n = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    full.assign(size, L'\0');
    n = GetFullPathNameW(Wide(*this), size, full.data(), &namePart);
    if (n == 0) return false;
    if (n < size) break;
    size = n + 1;  // the directory changed between the calls: once more with room for it
  }
  if (n >= size) return false;
  Assign(FromWide(full.data(), n));
  // namePart points into full, so the offset is taken from there: "C:\a\b.txt" gives 5. A path
  // ending in a separator has no file part.
  filePart = namePart == nullptr || *namePart == L'\0' ? NotFound : i32(namePart - full.data());
  return true;
}

void MxStringW::EnsureTrailingSeparator() {
  TrimRight();
  if (IsEmpty()) {
    Append(u'\\');
  } else if (At(Length() - 1) == u'/') {
    // A final "/" is swapped for "\" rather than followed by one: "C:/games/" becomes "C:/games\".
    SetLength(Length() - 1);
    Append(u'\\');
  } else if (At(Length() - 1) != u'\\') {
    Append(u'\\');
  }
}

}  // namespace zem
