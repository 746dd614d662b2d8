/*
 * Turns a system exception code into its name and throws that name as the library's exception.
 * TranslateFault gets its text from FaultName, which searches a constant table, so an unlisted
 * code still throws, with the fallback name as its message. Nothing here keeps mutable state.
 */
#include "support/fault.h"

namespace zem {

namespace {

struct FaultEntry {
  u32 code;
  const char16_t* name;
};

// The system exception codes and their names.
constexpr FaultEntry FaultNames[] = {
    {0x80000001u, u"EXCEPTION_GUARD_PAGE"},
    {0x80000002u, u"EXCEPTION_DATATYPE_MISALIGNMENT"},
    {0x80000003u, u"EXCEPTION_BREAKPOINT"},
    {0x80000004u, u"EXCEPTION_SINGLE_STEP"},
    {0xC0000005u, u"EXCEPTION_ACCESS_VIOLATION"},
    {0xC0000006u, u"EXCEPTION_IN_PAGE_ERROR"},
    {0xC0000008u, u"EXCEPTION_INVALID_HANDLE"},
    {0xC000001Du, u"EXCEPTION_ILLEGAL_INSTRUCTION"},
    {0xC0000025u, u"EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {0xC0000026u, u"EXCEPTION_INVALID_DISPOSITION"},
    {0xC000008Cu, u"EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008Du, u"EXCEPTION_FLT_DENORMAL_OPERAND"},
    {0xC000008Eu, u"EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {0xC000008Fu, u"EXCEPTION_FLT_INEXACT_RESULT"},
    {0xC0000090u, u"EXCEPTION_FLT_INVALID_OPERATION"},
    {0xC0000091u, u"EXCEPTION_FLT_OVERFLOW"},
    {0xC0000092u, u"EXCEPTION_FLT_STACK_CHECK"},
    {0xC0000093u, u"EXCEPTION_FLT_UNDERFLOW"},
    {0xC0000094u, u"EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {0xC0000095u, u"EXCEPTION_INT_OVERFLOW"},
    {0xC0000096u, u"EXCEPTION_PRIV_INSTRUCTION"},
    {0xC00000FDu, u"EXCEPTION_STACK_OVERFLOW"},
};

}  // namespace

// The result points to a string literal, valid for the whole program and not to be freed. Code
// 0xC0000094, for example, gives EXCEPTION_INT_DIVIDE_BY_ZERO.
const char16_t* FaultName(u32 code) {
  for (const FaultEntry& entry : FaultNames) {
    if (entry.code == code) return entry.name;
  }
  return u"UNKNOWN_CSE";
}

// The record is ignored, so the exception carries the name alone, without the fault's address.
void TranslateFault(u32 code, const void* /*record*/) { throw _myimp_MxExceptionW(FaultName(code)); }

void InstallFaultTranslator() {}

}  // namespace zem
