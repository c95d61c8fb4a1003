#pragma once
// A parsed JSON value written back as text, and the equality of two values, for round-trip checks of the reader.
#include <string>

#include "update/json.h"

namespace qst::test {

// Compact JSON of `value`: strings through JsonQuote, numbers with 17 significant digits (so they read back
// exactly; infinities and NaN as "inf" and "nan", which the reader takes as strtod does), members in order.
std::string JsonText(const JsonValue& value);

// Same kind, same contents, same order; numbers equal with their sign (-0 is not 0), and any NaN equals any NaN.
bool SameJson(const JsonValue& a, const JsonValue& b);

// Levels of arrays and objects below `value`: 0 for a scalar or an empty one.
int JsonDepth(const JsonValue& value);

}  // namespace qst::test
