/*
 * Walks parsed JSON values recursively to print, compare and measure them. Each function visits a
 * container's children in stored order, so a member's position counts in both the text and the
 * comparison.
 */
#include "support/json_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "support/release_list.h"

namespace qst::test {

std::string JsonText(const JsonValue& value) {
  using Type = JsonValue::Type;
  switch (value.type) {
    case Type::Null: return "null";
    case Type::Bool: return value.boolean ? "true" : "false";
    case Type::Number: {
      char text[40];
      // The longest finite results, such as -1.7976931348623157e+308, take 24 characters and fit
      // the buffer.
      std::snprintf(text, sizeof text, "%.17g", value.number);
      return text;
    }
    case Type::String: return JsonQuote(value.string);
    case Type::Array: {
      std::string out = "[";
      // The comma goes before every element but the first, so an empty array gives "[]" and two
      // numbers give "[1,2]".
      for (std::size_t i = 0; i < value.array.size(); ++i) out += (i ? "," : "") + JsonText(value.array[i]);
      return out + "]";
    }
    case Type::Object: {
      std::string out = "{";
      for (std::size_t i = 0; i < value.object.size(); ++i) {
        out += (i ? "," : "") + JsonQuote(value.object[i].first) + ":" + JsonText(value.object[i].second);
      }
      return out + "}";
    }
  }
  return "";
}

bool SameJson(const JsonValue& a, const JsonValue& b) {
  using Type = JsonValue::Type;
  if (a.type != b.type) return false;
  switch (a.type) {
    case Type::Null: return true;
    case Type::Bool: return a.boolean == b.boolean;
    case Type::Number:
      // NaN compares unequal even to itself, so it needs its own case before the plain comparison.
      if (std::isnan(a.number) || std::isnan(b.number)) return std::isnan(a.number) && std::isnan(b.number);
      // -0.0 == 0.0 is true in C++, so only the sign bit tells them apart.
      return a.number == b.number && std::signbit(a.number) == std::signbit(b.number);
    case Type::String: return a.string == b.string;
    case Type::Array:
      if (a.array.size() != b.array.size()) return false;
      for (std::size_t i = 0; i < a.array.size(); ++i) {
        if (!SameJson(a.array[i], b.array[i])) return false;
      }
      return true;
    case Type::Object:
      if (a.object.size() != b.object.size()) return false;
      for (std::size_t i = 0; i < a.object.size(); ++i) {
        if (a.object[i].first != b.object[i].first || !SameJson(a.object[i].second, b.object[i].second)) return false;
      }
      return true;
  }
  return false;
}

int JsonDepth(const JsonValue& value) {
  int depth = 0;
  // Each child adds one level to its own depth: for [1,[2]] the scalar gives 1 and the inner array
  // 1 + 1, so the result is 2.
  for (const JsonValue& element : value.array) depth = std::max(depth, 1 + JsonDepth(element));
  for (const auto& member : value.object) depth = std::max(depth, 1 + JsonDepth(member.second));
  return depth;
}

}  // namespace qst::test
