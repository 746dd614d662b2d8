/*
 * Holds the console's system-independent part: resetting its state and decoding what was read.
 */
#include "support/console.h"

namespace zem {

MxConsole::~MxConsole() { Close(); }

void MxConsole::Close() {
  // CloseHandles reads both handles, so it must run before they are reset; clearing ownsHandles
  // makes a second Close harmless.
  if (ownsHandles) {
    CloseHandles();
    ownsHandles = false;
  }
  inHandle = InvalidHandle;
  outHandle = InvalidHandle;
  inCodePage = 0;
  outCodePage = 0;
  inIsConsole = false;
  outIsConsole = false;
  inputEnded = false;
  outputLost = false;
  decoder.Reset();
  reader.reset();
}

bool MxConsole::TakeChunk(const char* bytes, i32 count, MxStringW& text) {
  if (count == 0) {
    // Nothing more will come.
    inputEnded = true;
    decoder.Finish(text);
    return true;
  }
  decoder.Decode(bytes, count, text);
  return true;
}

}  // namespace zem
