/*
 * Builds the magnitude unsigned, digit by digit, clamped to the limit its sign allows, and applies
 * the sign last.
 */
#include "core/decimal_number.h"

#include <limits>

namespace qst {

std::int64_t ReadDecimalNumber(std::string_view text, std::size_t* end) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // The negative side reaches one further: 9223372036854775808 fits only after a minus.
  const std::uint64_t limit = negative ? kMax + 1 : kMax;
  const std::size_t first_digit = i;
  std::uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    std::uint64_t digit = static_cast<std::uint64_t>(text[i] - '0');
    // Tested before multiplying, so nothing wraps; once at the limit, further digits leave it
    // there.
    value = (value > (limit - digit) / 10) ? limit : value * 10 + digit;
  }
  if (end) *end = i > first_digit ? i : 0;
  if (!negative) return static_cast<std::int64_t>(value);
  // Negating kMax + 1 as a signed value would overflow.
  return value == kMax + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(value);
}

}  // namespace qst
