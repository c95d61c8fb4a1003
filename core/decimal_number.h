#pragma once
// Decimal numbers read from outside text as the C library's strtoll reads them, without its pitfalls: no
// locale, no errno, and a value out of range that stops at the nearest limit instead of overflowing.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qst {

// White space, an optional sign, then the leading decimal digits; no digits reads 0. `end` (when given) receives
// the index just past the last digit, or 0 when there was none.
std::int64_t ReadDecimalNumber(std::string_view text, std::size_t* end = nullptr);

}  // namespace qst
