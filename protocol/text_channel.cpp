#include "protocol/text_channel.h"

#include "support/stopwatch.h"

namespace zem {

void TextChannel::Reset() {
  pendingInput.Clear();
  console.Close();
  scannedLength = 0;
  quitDelivered = false;
}

bool TextChannel::OpenStandard() {
  Reset();
  return console.OpenStandard();
}

bool TextChannel::Open(int inFd, int outFd) {
  Reset();
  return console.Open(inFd, outFd, 0, 0);
}

bool TextChannel::ReadLine(MxStringW& line) {
  for (;;) {
    // Without an output nothing can be answered any more: end the session at once.
    if (console.OutputLost()) return TakeFinalLine(line, false);
    if (TakePendingLine(line)) return true;
    if (console.InputEnded()) return TakeFinalLine(line, true);
    if (console.PeekInput() != MxConsole::InputWaiting) return false;
    MxStringW chunk;
    if (!console.ReadChunk(chunk, ReadChunkLimit)) return false;
    pendingInput.Append(chunk);
    // A short pause lets the rest of a burst arrive before the next look.
    if (!console.InputEnded()) MxSleep(1);
  }
}

bool TextChannel::TakePendingLine(MxStringW& line) {
  for (;;) {
    const i32 p = pendingInput.Find(u"\n", scannedLength);
    if (p == MxStringW::NotFound) {
      scannedLength = pendingInput.Length();
      return false;
    }
    const i32 end = p > 0 && pendingInput[p - 1] == u'\r' ? p - 1 : p;
    line.Assign(pendingInput.Text(), end);
    pendingInput.Delete(0, p + 1);
    scannedLength = 0;
    line.Trim();
    if (!line.IsEmpty()) return true;  // blank lines are dropped silently
  }
}

bool TextChannel::TakeFinalLine(MxStringW& line, bool keepLastLine) {
  if (quitDelivered) return false;
  if (keepLastLine) {
    // A last line without its line feed is still a command.
    line.Assign(pendingInput);
    pendingInput.Clear();
    scannedLength = 0;
    line.Trim();
    if (!line.IsEmpty()) return true;
  }
  pendingInput.Clear();
  scannedLength = 0;
  quitDelivered = true;
  line.Assign(u"quit");
  return true;
}

bool TextChannel::WriteLine(const MxStringW& text) {
  MxStringW out(text);
  out.Append(u'\n');
  return console.WriteText(out);
}

}  // namespace zem
