#pragma once

#include "support/int_types.h"
#include "support/text_codec.h"
#include "support/wide_string.h"

namespace zem {

// The two descriptors that carry the protocol: a non-blocking peek, a raw chunk read and a full
// write. Works the same on pipes, terminals and redirected files.
class MxConsole {
 public:
  static constexpr int InvalidHandle = -1;

  // PeekInput answers.
  static constexpr int InputWaiting = 0;  // a read will not block: bytes wait, or the input ended
  static constexpr int NoInput = 1;
  static constexpr int CannotTell = 2;

  MxConsole() = default;
  ~MxConsole();
  MxConsole(const MxConsole&) = delete;
  MxConsole& operator=(const MxConsole&) = delete;

  // Takes ownership of both descriptors (Close closes them). Fails, changing nothing, when either
  // is not an open descriptor. Code page 0 means UTF-8, as does any code page not converted here.
  bool Open(int inFd, int outFd, u32 inPage, u32 outPage);
  // Descriptors 0 and 1, never closed by the program.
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
  int inHandle = InvalidHandle;
  int outHandle = InvalidHandle;
  u32 inCodePage = 0;
  u32 outCodePage = 0;
  bool inIsConsole = false;
  bool outIsConsole = false;
  bool ownsHandles = false;
  bool inputEnded = false;
  bool outputLost = false;
  Utf8ChunkDecoder decoder;
};

}  // namespace zem
