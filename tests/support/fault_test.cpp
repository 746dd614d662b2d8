/*
 * Checks how a fault code becomes a name, how TranslateFault turns a code into a thrown exception
 * carrying that name, and that installing the translator does not disturb the process's SIGSEGV
 * and SIGFPE handlers. Two codes without a name of their own, 0 among them, give one fallback
 * text.
 */
#include "support/fault.h"

#include <csignal>
#include <gtest/gtest.h>

namespace zem {
namespace {

TEST(FaultTest, NamesByCode) {
  struct Case {
    u32 code;
    const char16_t* name;
  };
  for (const Case c : {Case{0xC0000094u, u"EXCEPTION_INT_DIVIDE_BY_ZERO"},
                       {0xC0000005u, u"EXCEPTION_ACCESS_VIOLATION"},
                       {0x80000001u, u"EXCEPTION_GUARD_PAGE"},
                       {0xC00000FDu, u"EXCEPTION_STACK_OVERFLOW"},
                       {0xC0000096u, u"EXCEPTION_PRIV_INSTRUCTION"},
                       {0x12345678u, u"UNKNOWN_CSE"},
                       {0u, u"UNKNOWN_CSE"}}) {
    EXPECT_EQ(MxStringW(FaultName(c.code)), c.name);
  }
}

TEST(FaultTest, TranslateFaultThrowsTheLibraryException) {
  try {
    TranslateFault(0xC0000094u, nullptr);
    FAIL() << "TranslateFault returned";
  } catch (const std::exception&) {
    // This handler stands first, so an exception type derived from std::exception would end here
    // and fail the test.
    FAIL() << "not a standard exception";
  } catch (const _myimp_MxExceptionW& fault) {
    EXPECT_EQ(fault.Message(), u"EXCEPTION_INT_DIVIDE_BY_ZERO");
    const _myimp_MxExceptionW copy(fault);
    EXPECT_EQ(copy.Message(), fault.Message());
  }
}

TEST(FaultTest, InstallingTheTranslatorLeavesSignalHandlersAlone) {
  struct sigaction segvBefore {
  }, fpeBefore{}, segvAfter{}, fpeAfter{};
  // A null new action makes sigaction report the current handler without changing it.
  sigaction(SIGSEGV, nullptr, &segvBefore);
  sigaction(SIGFPE, nullptr, &fpeBefore);
  InstallFaultTranslator();
  sigaction(SIGSEGV, nullptr, &segvAfter);
  sigaction(SIGFPE, nullptr, &fpeAfter);
  EXPECT_EQ(segvAfter.sa_handler, segvBefore.sa_handler);
  EXPECT_EQ(fpeAfter.sa_handler, fpeBefore.sa_handler);
}

}  // namespace
}  // namespace zem
