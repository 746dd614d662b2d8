/*
 * Opens a disk file through the Win32 API and keeps its HANDLE as an integer, with Closed standing
 * for no file. The constructor stores the handle and size only after all its checks pass. ReadAt
 * then fills the caller's buffer in one or more positioned reads.
 */
#include "support/read_only_file.h"

#include <windows.h>

#include "support/system_paths.h"

namespace zem {

MxReadOnlyFile::MxReadOnlyFile(const std::string& utf8Path) {
  const std::wstring name = MxFileSystemPath(utf8Path).wstring();
  // Others may go on writing, renaming or deleting the file while it is open.
  HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION information{};
  LARGE_INTEGER length{};
  // A failure in any of these checks closes the file here, because the destructor sees only what
  // was stored in handle.
  if (GetFileType(file) != FILE_TYPE_DISK || GetFileInformationByHandle(file, &information) == 0 ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || GetFileSizeEx(file, &length) == 0) {
    CloseHandle(file);
    return;
  }
  handle = reinterpret_cast<std::intptr_t>(file);
  size = length.QuadPart;
}

MxReadOnlyFile::~MxReadOnlyFile() {
  if (handle != Closed) CloseHandle(reinterpret_cast<HANDLE>(handle));
}

bool MxReadOnlyFile::ReadAt(i64 offset, void* bytes, std::size_t count) const {
  if (handle == Closed || offset < 0) return false;
  auto* out = static_cast<unsigned char*>(bytes);
  std::size_t done = 0;
  while (done < count) {
    OVERLAPPED at{};
    // The 64-bit position goes to the system in two halves: 0x100000005 becomes Offset 5 and
    // OffsetHigh 1.
    const u64 position = u64(offset) + done;
    at.Offset = DWORD(position & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(position >> 32);
    // ReadFile counts in 32 bits, so one pass asks for at most 1 GiB; a 3 GiB read takes at least
    // three passes.
    const DWORD want = count - done > 0x40000000u ? 0x40000000u : DWORD(count - done);
    DWORD got = 0;
    // Reaching the end of the file fails the call, though bytes from earlier passes are already in
    // the buffer.
    if (ReadFile(reinterpret_cast<HANDLE>(handle), out + done, want, &got, &at) == 0 || got == 0) return false;
    done += got;
  }
  return true;
}

}  // namespace zem
