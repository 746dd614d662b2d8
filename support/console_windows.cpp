#include "support/console.h"

#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace zem {

namespace {

HANDLE AsHandle(MxHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// A handle the process can use: not the invalid value and not null (what GetStdHandle gives a
// program started without that stream).
bool IsUsable(MxHandle handle) { return handle != MxConsole::InvalidHandle && handle != 0; }

bool IsConsoleHandle(MxHandle handle) {
  DWORD mode = 0;
  return GetFileType(AsHandle(handle)) == FILE_TYPE_CHAR && GetConsoleMode(AsHandle(handle), &mode) != 0;
}

// The end of the writer: the pipe is broken, or the handle no longer reads.
bool IsEndOfInput(DWORD error) { return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF; }

// Whether PeekNamedPipe answers for the handle: it does for the pipes of Windows programs, and
// not for those that Wine makes of a Linux pipe (ERROR_NOT_SUPPORTED).
bool PeekAnswers(HANDLE input) {
  DWORD waiting = 0;
  return PeekNamedPipe(input, nullptr, 0, nullptr, &waiting, nullptr) != 0 || IsEndOfInput(GetLastError());
}

}  // namespace

// The bytes that the reading thread has taken from the input and the console has not, and
// whether the input has ended. A console's typed lines are kept as UTF-8: ReadConsoleW gives
// them as UTF-16, whatever the console's code page.
struct BlockingInputReader {
  // What the thread takes ahead of the console: beyond it, it waits until the console has taken
  // some, so that a controller that sends faster than the engine reads fills the pipe, as it
  // would without the thread, and not the engine's memory.
  static constexpr std::size_t AheadBytes = 64 * 1024;

  std::mutex lock;
  std::condition_variable taken;
  std::string bytes;
  bool ended = false;
  bool started = false;

  // Started at the first question about the input, not when the console opens: a console opened
  // only to check the handles must leave the input to the one that reads it. The thread reads
  // until the input ends, the process exits or the console is gone (then it ends after its next
  // read).
  static void StartOnce(const std::shared_ptr<BlockingInputReader>& reader, HANDLE input, bool console) {
    {
      const std::lock_guard<std::mutex> hold(reader->lock);
      if (reader->started) return;
      reader->started = true;
    }
    std::thread([reader, input, console] {
      char chunk[4 * 4096];
      for (;;) {
        DWORD got = 0;
        const bool read =
            console ? ReadTyped(input, chunk, got) : ReadFile(input, chunk, 4096, &got, nullptr) != 0 && got > 0;
        std::unique_lock<std::mutex> hold(reader->lock);
        if (!read || reader.use_count() == 1) {
          reader->ended = true;
          return;
        }
        reader->bytes.append(chunk, got);
        // The console gone (only this thread holds the reader) ends the wait too, within a
        // second: the thread then ends after its next read.
        while (reader->bytes.size() >= AheadBytes && reader.use_count() > 1) {
          reader->taken.wait_for(hold, std::chrono::seconds(1));
        }
      }
    }).detach();
  }

  // One line-mode read of the console, as UTF-8 into chunk (room for 4096 characters); false
  // at the console's end of input, Ctrl+Z at the start of a line.
  static bool ReadTyped(HANDLE input, char* chunk, DWORD& got) {
    wchar_t typed[4096];
    DWORD count = 0;
    if (ReadConsoleW(input, typed, 4096, &count, nullptr) == 0 || count == 0 || typed[0] == 0x1A) return false;
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, typed, int(count), chunk, 4 * 4096, nullptr, nullptr);
    got = bytes > 0 ? DWORD(bytes) : 0;
    return bytes > 0;
  }
};

bool MxConsole::Open(MxHandle inFd, MxHandle outFd, u32 inPage, u32 outPage) {
  if (!IsUsable(inFd) || !IsUsable(outFd)) return false;
  Close();
  inHandle = inFd;
  outHandle = outFd;
  ownsHandles = true;
  inIsConsole = IsConsoleHandle(inFd);
  outIsConsole = IsConsoleHandle(outFd);
  // A console's own code page for a console; on a pipe or a file the bytes are those of the
  // controller, a Windows program, in the ANSI code page (0).
  inCodePage = inPage != 0 ? inPage : inIsConsole ? GetConsoleCP() : DefaultCodePage;
  outCodePage = outPage != 0 ? outPage : outIsConsole ? GetConsoleOutputCP() : DefaultCodePage;
  decoder.SetCodePage(inIsConsole ? Utf8CodePage : inCodePage);
  // A console is read by a thread that waits in ReadConsoleW, so that typing is echoed and
  // edited as the system does it while the engine goes on; so is a pipe that cannot be peeked.
  if (inIsConsole || (GetFileType(AsHandle(inFd)) == FILE_TYPE_PIPE && !PeekAnswers(AsHandle(inFd)))) {
    reader = std::make_shared<BlockingInputReader>();
  }
  return true;
}

bool MxConsole::OpenStandard() {
  const auto in = reinterpret_cast<MxHandle>(GetStdHandle(STD_INPUT_HANDLE));
  const auto out = reinterpret_cast<MxHandle>(GetStdHandle(STD_OUTPUT_HANDLE));
  const bool opened = Open(in, out, 0, 0);
  if (opened) ownsHandles = false;
  return opened;
}

void MxConsole::CloseHandles() {
  CloseHandle(AsHandle(inHandle));
  if (outHandle != inHandle) CloseHandle(AsHandle(outHandle));
}

int MxConsole::PeekInput() const {
  if (inHandle == InvalidHandle) return CannotTell;
  if (inputEnded) return NoInput;
  HANDLE input = AsHandle(inHandle);
  if (reader) {
    BlockingInputReader::StartOnce(reader, input, inIsConsole);
    const std::lock_guard<std::mutex> hold(reader->lock);
    return !reader->bytes.empty() || reader->ended ? InputWaiting : NoInput;
  }
  // A disk file never makes a read wait; its end is found by reading.
  if (GetFileType(input) == FILE_TYPE_DISK) return InputWaiting;
  DWORD waiting = 0;
  if (PeekNamedPipe(input, nullptr, 0, nullptr, &waiting, nullptr) == 0) {
    // A broken pipe reads as the end of input at once.
    return IsEndOfInput(GetLastError()) ? InputWaiting : CannotTell;
  }
  return waiting > 0 ? InputWaiting : NoInput;
}

bool MxConsole::InputHungUp() const {
  if (inHandle == InvalidHandle || inputEnded) return inputEnded;
  if (reader) {
    BlockingInputReader::StartOnce(reader, AsHandle(inHandle), inIsConsole);
    const std::lock_guard<std::mutex> hold(reader->lock);
    return reader->ended;
  }
  HANDLE input = AsHandle(inHandle);
  if (GetFileType(input) != FILE_TYPE_PIPE) return false;
  DWORD waiting = 0;
  return PeekNamedPipe(input, nullptr, 0, nullptr, &waiting, nullptr) == 0 && IsEndOfInput(GetLastError());
}

bool MxConsole::ReadChunk(MxStringW& text, i32 count) {
  text.Clear();
  if (count < 1 || inHandle == InvalidHandle || inputEnded) return false;
  HANDLE input = AsHandle(inHandle);
  char bytes[4096];
  if (count > i32(sizeof bytes)) count = i32(sizeof bytes);
  DWORD got = 0;
  if (reader) {
    BlockingInputReader::StartOnce(reader, input, inIsConsole);
    const std::lock_guard<std::mutex> hold(reader->lock);
    got = DWORD(std::min<std::size_t>(reader->bytes.size(), std::size_t(count)));
    reader->bytes.copy(bytes, got);
    reader->bytes.erase(0, got);
    reader->taken.notify_one();
    // Nothing taken while the input goes on: the caller asks again later.
    if (got == 0 && !reader->ended) return false;
  } else if (ReadFile(input, bytes, DWORD(count), &got, nullptr) == 0) {
    if (!IsEndOfInput(GetLastError())) return false;
    got = 0;
  }
  // Nothing read: the controller closed its end, or the file ended.
  return TakeChunk(bytes, i32(got), text);
}

bool MxConsole::WriteText(const MxStringW& text) {
  if (text.IsEmpty()) return true;
  if (outHandle == InvalidHandle || outputLost) return false;
  HANDLE output = AsHandle(outHandle);
  if (outIsConsole) {
    // UTF-16 straight to the console: no code page stands between the text and the screen.
    const auto* wide = reinterpret_cast<const wchar_t*>(text.Text());
    DWORD left = DWORD(text.Length());
    while (left > 0) {
      DWORD written = 0;
      if (WriteConsoleW(output, wide, left, &written, nullptr) == 0 || written == 0) {
        outputLost = true;
        return false;
      }
      wide += written;
      left -= written;
    }
    return true;
  }
  const MxBufferA bytes = ToCodePage(text, outCodePage);
  const char* data = bytes.Data();
  DWORD left = DWORD(bytes.TextLength());
  while (left > 0) {
    DWORD written = 0;
    if (WriteFile(output, data, left, &written, nullptr) == 0) {
      // ERROR_NO_DATA or ERROR_BROKEN_PIPE: the controller is gone.
      outputLost = true;
      return false;
    }
    data += written;
    left -= written;
  }
  return true;
}

}  // namespace zem
