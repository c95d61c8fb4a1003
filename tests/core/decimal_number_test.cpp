/*
 * Compares ReadDecimalNumber with a table of values and end positions: leading blanks and one sign
 * are accepted, numbers too large stop at the 64-bit limits, and text without a number gives 0 and
 * end 0.
 */
#include "core/decimal_number.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace qst {
namespace {

TEST(ReadDecimalNumber, ReadsAsStrtollWithoutOverflow) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::string text;
    std::int64_t value;
    std::size_t end;
  };
  // Digits beyond the limit are still consumed, so 26 nines end at 26. "0x1F" is read as decimal:
  // the 0 counts and the x stops it.
  const Case cases[] = {
      {"42", 42, 2},
      {"  \t+7x", 7, 5},
      {"-15 points", -15, 3},
      {"0012", 12, 4},
      {"9223372036854775807", kMax, 19},
      {"9223372036854775808", kMax, 19},
      {"99999999999999999999999999", kMax, 26},
      {"-9223372036854775808", kMin, 20},
      {"-99999999999999999999999999", kMin, 27},
      {"", 0, 0},
      {"x1", 0, 0},
      {"-", 0, 0},
      {"+ 1", 0, 0},
      {"0x1F", 0, 1},
  };
  for (const Case& c : cases) {
    std::size_t end = 99;
    EXPECT_EQ(ReadDecimalNumber(c.text, &end), c.value) << c.text;
    EXPECT_EQ(end, c.end) << c.text;
  }
}

}  // namespace
}  // namespace qst
