#pragma once

#include <cstdint>
#include <memory>

#include "support/int_types.h"
#include "support/text_codec.h"
#include "support/wide_string.h"

namespace zem {

// A descriptor on Linux, a HANDLE on Windows (whose invalid value is all bits set as well).
using MxHandle = std::intptr_t;

// The two descriptors (handles) that carry the protocol: a non-blocking peek, a raw chunk read
// and a full write. Works the same on pipes, terminals (consoles) and redirected files.
// What reads an input that cannot be asked without reading (Windows: a pipe that PeekNamedPipe
// does not answer for, as under Wine): a thread of its own that waits in the read.
struct BlockingInputReader;

class MxConsole {
 public:
  static constexpr MxHandle InvalidHandle = -1;

  // PeekInput answers.
  static constexpr int InputWaiting = 0;  // a read will not block: bytes wait, or the input ended
  static constexpr int NoInput = 1;
  static constexpr int CannotTell = 2;

  MxConsole() = default;
  ~MxConsole();
  MxConsole(const MxConsole&) = delete;
  MxConsole& operator=(const MxConsole&) = delete;

  // Takes ownership of both descriptors (Close closes them). Fails, changing nothing, when either
  // is not an open descriptor. Code page 0 is the system's default (text_codec.h); on Windows it
  // is the console's code page for a console, else the ANSI code page.
  bool Open(MxHandle inFd, MxHandle outFd, u32 inPage, u32 outPage);
  // The standard input and output, never closed by the program.
  bool OpenStandard();
  void Close();
  bool IsOpen() const { return inHandle != InvalidHandle; }

  int PeekInput() const;
  // One read of at most count bytes, decoded into text (replacing its content). A character split
  // across two reads is kept for the next one, zero bytes are dropped. Reading the end of input
  // succeeds with whatever was carried over and sets InputEnded.
  bool ReadChunk(MxStringW& text, i32 count);
  // Writes every byte of the encoded text (retrying partial writes); false when the output is
  // gone, which also sets OutputLost.
  bool WriteText(const MxStringW& text);

  // The writer of the input has gone (a pipe or terminal hang-up), known without reading: input
  // it sent before may still be waiting. Also true once the end of input has been read.
  bool InputHungUp() const;
  bool InputEnded() const { return inputEnded; }
  bool OutputLost() const { return outputLost; }
  bool InIsConsole() const { return inIsConsole; }
  bool OutIsConsole() const { return outIsConsole; }

 private:
  // Closes both (once when they are the same); the system's own call.
  void CloseHandles();
  // Decodes count bytes read into text; no bytes is the end of the input.
  bool TakeChunk(const char* bytes, i32 count, MxStringW& text);

  MxHandle inHandle = InvalidHandle;
  MxHandle outHandle = InvalidHandle;
  u32 inCodePage = 0;
  u32 outCodePage = 0;
  bool inIsConsole = false;
  bool outIsConsole = false;
  bool ownsHandles = false;
  bool inputEnded = false;
  bool outputLost = false;
  CodePageChunkDecoder decoder;
  // Shared with its thread, which may outlive the console while it waits in a read; started by
  // the first question about the input (PeekInput among them).
  std::shared_ptr<BlockingInputReader> reader;
};

}  // namespace zem
