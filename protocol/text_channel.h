#pragma once

#include "support/console.h"
#include "support/int_types.h"
#include "support/wide_string.h"

namespace zem {

// The protocol channel: bytes from the controller become trimmed, non-blank lines; reply lines go
// out with one line feed each. ReadLine never blocks, so the idle loop and a running search's
// input poll can both call it.
//
// End of input (the controller closed its end) or a lost output acts like a final "quit": after
// every complete line already received, and a last line without a line feed, ReadLine yields the
// line "quit" once; after that AtEnd() is true and ReadLine has nothing more.
//
// A line longer than MaxLineLength characters is dropped whole, so that a controller that never
// sends a line feed cannot make the pending input grow without bound. No protocol line comes
// near it: a position with hundreds of moves is a few kilobytes.
class TextChannel {
 public:
  // Bytes taken per read.
  static constexpr i32 ReadChunkLimit = 4096;
  // The longest line kept, in characters, not counting its terminator.
  static constexpr i32 MaxLineLength = 1 << 20;

  TextChannel() = default;
  ~TextChannel() { Reset(); }
  TextChannel(const TextChannel&) = delete;
  TextChannel& operator=(const TextChannel&) = delete;

  // Forgets pending input and closes the descriptor pair.
  void Reset();
  // Standard input and output (descriptors 0 and 1, not closed by the channel).
  bool OpenStandard();
  // Any descriptor pair, e.g. the ends of two pipes in a test; the channel closes them.
  bool Open(int inFd, int outFd);

  // True with the next complete non-blank line, trimmed; false at once when none is available.
  bool ReadLine(MxStringW& line);
  // Writes the text and one line feed; false when the output is gone.
  bool WriteLine(const MxStringW& text);

  // The input has ended (or the output is gone) and the closing "quit" has been handed out.
  bool AtEnd() const { return quitDelivered; }
  // The controller has gone, told without reading a line: its end of the input is closed, or
  // our output has been lost.
  bool ControllerGone() const { return console.OutputLost() || console.InputHungUp(); }
  // Our output has been lost: nothing written will be read.
  bool OutputLost() const { return console.OutputLost(); }

 private:
  bool TakePendingLine(MxStringW& line);
  // After the end of input (keepLastLine: an unterminated last line first), the closing "quit".
  bool TakeFinalLine(MxStringW& line, bool keepLastLine);

  MxStringW pendingInput;
  MxConsole console;
  // pendingInput holds no line feed before this index, so a long incomplete line is scanned once.
  i32 scannedLength = 0;
  // The line being received has passed MaxLineLength: input up to its line feed is dropped.
  bool droppingLine = false;
  bool quitDelivered = false;
};

}  // namespace zem
