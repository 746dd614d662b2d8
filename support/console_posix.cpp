#include "support/console.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace zem {

namespace {

bool IsOpenDescriptor(MxHandle fd) { return fd >= 0 && ::fcntl(int(fd), F_GETFD) != -1; }

// poll() without waiting, repeated when a signal interrupts it.
int PollNow(pollfd& entry) {
  int ready;
  do {
    ready = ::poll(&entry, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready;
}

}  // namespace

bool MxConsole::Open(MxHandle inFd, MxHandle outFd, u32 inPage, u32 outPage) {
  if (!IsOpenDescriptor(inFd) || !IsOpenDescriptor(outFd)) return false;
  Close();
  inHandle = inFd;
  outHandle = outFd;
  ownsHandles = true;
  // Code page 0 is the system's own, UTF-8 here; terminals use it as well.
  inCodePage = inPage == 0 ? Utf8CodePage : inPage;
  outCodePage = outPage == 0 ? Utf8CodePage : outPage;
  inIsConsole = ::isatty(int(inFd)) == 1;
  outIsConsole = ::isatty(int(outFd)) == 1;
  decoder.SetCodePage(inCodePage);
  return true;
}

bool MxConsole::OpenStandard() {
  // A controller that closes our output must not kill us with a signal: writes then fail with
  // EPIPE, the console reports the output lost and the program ends normally.
  std::signal(SIGPIPE, SIG_IGN);
  const bool opened = Open(STDIN_FILENO, STDOUT_FILENO, 0, 0);
  if (opened) ownsHandles = false;
  return opened;
}

void MxConsole::CloseHandles() {
  ::close(int(inHandle));
  if (outHandle != inHandle) ::close(int(outHandle));
}

int MxConsole::PeekInput() const {
  if (inHandle == InvalidHandle) return CannotTell;
  if (inputEnded) return NoInput;
  // poll() with no wait answers the same question for pipes, terminals and files: would a read
  // return at once? Hang-up without data also counts, since the read then reports the end.
  pollfd entry{int(inHandle), POLLIN, 0};
  const int ready = PollNow(entry);
  if (ready < 0 || (entry.revents & POLLNVAL) != 0) return CannotTell;
  if (ready == 0) return NoInput;
  return (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0 ? InputWaiting : NoInput;
}

bool MxConsole::InputHungUp() const {
  if (inHandle == InvalidHandle || inputEnded) return inputEnded;
  pollfd entry{int(inHandle), POLLIN, 0};
  const int ready = PollNow(entry);
  return ready > 0 && (entry.revents & (POLLHUP | POLLERR)) != 0;
}

bool MxConsole::ReadChunk(MxStringW& text, i32 count) {
  text.Clear();
  if (count < 1 || inHandle == InvalidHandle || inputEnded) return false;
  char bytes[4096];
  if (count > i32(sizeof bytes)) count = i32(sizeof bytes);
  ssize_t got;
  do {
    got = ::read(int(inHandle), bytes, std::size_t(count));
  } while (got < 0 && errno == EINTR);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
  // Nothing read: the controller closed its end (or the descriptor broke).
  return TakeChunk(bytes, got > 0 ? i32(got) : 0, text);
}

bool MxConsole::WriteText(const MxStringW& text) {
  if (text.IsEmpty()) return true;
  if (outHandle == InvalidHandle || outputLost) return false;
  const MxBufferA bytes = ToCodePage(text, outCodePage);
  const char* data = bytes.Data();
  std::size_t left = std::size_t(bytes.TextLength());
  while (left > 0) {
    const ssize_t written = ::write(int(outHandle), data, left);
    if (written > 0) {
      data += written;
      left -= std::size_t(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // An output left non-blocking by the controller: wait until it takes more.
      pollfd entry{int(outHandle), POLLOUT, 0};
      ::poll(&entry, 1, 100);
      continue;
    }
    // EPIPE (SIGPIPE is ignored) or another failure: the controller is gone.
    outputLost = true;
    return false;
  }
  return true;
}

}  // namespace zem
