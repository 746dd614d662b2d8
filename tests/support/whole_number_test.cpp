/*
 * Checks that ReadWholeNumber accepts plain decimal digits within a given range, and otherwise
 * returns a message naming the option, the range and the refused text.
 */
#include "support/whole_number.h"

#include <gtest/gtest.h>

namespace zem {
namespace {

TEST(WholeNumber, ReadsDigitsWithinTheRangeAndNamesTheRangeOtherwise) {
  const struct {
    const char* text;
    bool good;
    u64 value;
  } cases[] = {{"7", true, 7},
               {"1", true, 1},
               {"100", true, 100},
               {"0", false, 0},
               {"101", false, 0},
               {"-5", false, 0},
               {"+5", false, 0},
               {" 5", false, 0},
               {"5x", false, 0},
               {"", false, 0},
               {"0x10", false, 0},
               {"99999999999999999999", false, 0},
               {"18446744073709551616", false, 0}};
  for (const auto& c : cases) {
    // Differs from the values the good cases give, so that a refused text is seen to leave it
    // untouched.
    u64 value = 42;
    const std::string problem = ReadWholeNumber("--games", c.text, 1, 100, value);
    EXPECT_EQ(problem.empty(), c.good) << c.text;
    EXPECT_EQ(value, c.good ? c.value : 42) << c.text;
    if (!c.good) {
      EXPECT_EQ(problem, std::string("--games takes a whole number from 1 to 100, not \"") + c.text + "\"");
    }
  }
  u64 value = 0;
  // The largest u64 is itself a valid upper bound, so reading its last digit must not count as
  // overflow.
  EXPECT_EQ(ReadWholeNumber("--seed", "18446744073709551615", 0, ~u64{0}, value), "");
  EXPECT_EQ(value, ~u64{0});
}

}  // namespace
}  // namespace zem
