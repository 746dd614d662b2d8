#include "protocol/text_channel.h"

#include "support/stopwatch.h"

namespace zem {

void TextChannel::Reset() {
  pendingInput.Clear();
  console.Close();
  scannedLength = 0;
  droppingLine = false;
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
      // Beyond the limit even without a carriage return before its line feed: this line is
      // dropped, and what has come of it need not be kept.
      if (pendingInput.Length() > MaxLineLength + 1) {
        pendingInput.Clear();
        droppingLine = true;
      }
      scannedLength = pendingInput.Length();
      return false;
    }
    const i32 end = p > 0 && pendingInput[p - 1] == u'\r' ? p - 1 : p;
    const bool dropped = droppingLine || end > MaxLineLength;
    if (!dropped) line.Assign(pendingInput.Text(), end);
    pendingInput.Delete(0, p + 1);
    scannedLength = 0;
    droppingLine = false;
    if (dropped) continue;
    line.Trim();
    if (!line.IsEmpty()) return true;  // blank lines are dropped silently
  }
}

bool TextChannel::TakeFinalLine(MxStringW& line, bool keepLastLine) {
  if (quitDelivered) return false;
  if (keepLastLine && !droppingLine && pendingInput.Length() <= MaxLineLength) {
    // A last line without its line feed is still a command.
    line.Assign(pendingInput);
    pendingInput.Clear();
    scannedLength = 0;
    line.Trim();
    if (!line.IsEmpty()) return true;
  }
  pendingInput.Clear();
  scannedLength = 0;
  droppingLine = false;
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
