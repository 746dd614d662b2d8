#pragma once

#include "support/int_types.h"
#include "support/wide_string.h"

namespace zem {

// The library's exception: only a message, thrown by value and caught by reference. The guarded
// search regions catch it (with the standard exceptions and anything else) and abandon the region.
class _myimp_MxExceptionW {
 public:
  explicit _myimp_MxExceptionW(const MxStringW& text) : message(text) {}
  const MxStringW& Message() const { return message; }

 private:
  MxStringW message;
};
using MxException = _myimp_MxExceptionW;

// The name of a processor fault by its system exception code; "UNKNOWN_CSE" for any other code.
const char16_t* FaultName(u32 code);
// Throws the exception named for the code. Never returns.
[[noreturn]] void TranslateFault(u32 code, const void* record);
// Nothing is installed: on Linux turning signals into C++ exceptions is undefined behaviour, and
// on Windows MinGW's GCC has no translator of system exceptions (_set_se_translator and the
// asynchronous exceptions it needs are the Microsoft compiler's), so a fault ends the process as
// the system decides. Kept so that start-up reads the same everywhere.
void InstallFaultTranslator();

}  // namespace zem
