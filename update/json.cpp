/*
 * Turns a byte range into a JsonValue tree. ParseJsonValue looks at the first byte and hands
 * objects, arrays and strings to their own parsers, and the first two call it back one level
 * deeper for what they hold. One JsonParser cursor runs through the whole descent, so the position
 * and the value count carry over from nested parts. A false return passes straight up through the
 * callers and can leave a part-filled value and a cursor in mid-text, so neither is usable
 * afterwards.
 */
#include "update/json.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/file_helpers.h"

namespace qst {
namespace {

// A number is read from at most this many bytes; a longer one fails at the container's next-byte check.
constexpr std::uint64_t kMaxNumberBytes = 32;

bool AtEnd(const JsonParser& p) { return p.pos >= p.size; }

// Text of 1,600 bytes may hold 4096 + 100 = 4196 values; from 16,711,680 bytes on, the fixed
// maximum of 1,048,576 decides. The limit follows from the text's full size, not from what is left
// to read.
std::uint64_t ValueLimit(const JsonParser& p) {
  const std::uint64_t by_text = kJsonValuesInAnyText + p.size / kJsonBytesPerValue;
  return by_text < kMaxJsonValues ? by_text : kMaxJsonValues;
}

void SkipWhiteSpace(JsonParser& p) {
  while (!AtEnd(p)) {
    char c = p.text[p.pos];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
    ++p.pos;
  }
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the four hex digits of a \u escape at `pos`.
bool ReadCodeUnit(JsonParser& p, std::uint32_t& unit) {
  if (p.size - p.pos < 4) return false;
  unit = 0;
  for (int i = 0; i < 4; ++i) {
    int digit = HexDigitValue(p.text[p.pos + i]);
    if (digit < 0) return false;
    unit = unit * 16 + static_cast<std::uint32_t>(digit);
  }
  p.pos += 4;
  return true;
}

bool IsHexDigitAt(const char* at, const char* end) { return at < end && HexDigitValue(*at) >= 0; }

// The bytes strtod would convert (an optional sign, then a decimal or hexadecimal number, "inf",
// "infinity" or "nan"), read the same way whatever the process's locale is. Returns the count converted,
// 0 when nothing could be.
std::size_t ReadNumber(const char* begin, const char* end, double& value) {
  const char* at = begin;
  bool negative = false;
  if (at < end && (*at == '+' || *at == '-')) {
    negative = *at == '-';
    ++at;
    if (at < end && (*at == '+' || *at == '-')) return 0;  // from_chars would take a second sign
  }
  double magnitude = 0.0;
  std::from_chars_result r{};
  // The prefix counts only with a hex digit behind it: "0x1F" gives 31, while "0xg" falls to the
  // decimal branch, which converts the "0" and leaves "xg" unread.
  bool hex = end - at >= 2 && at[0] == '0' && (at[1] == 'x' || at[1] == 'X') &&
             (IsHexDigitAt(at + 2, end) || (at + 2 < end && at[2] == '.' && IsHexDigitAt(at + 3, end)));
  if (hex) {
    r = std::from_chars(at + 2, end, magnitude, std::chars_format::hex);
  } else {
    r = std::from_chars(at, end, magnitude, std::chars_format::general);
  }
  if (r.ec == std::errc::invalid_argument) return 0;
  if (r.ec == std::errc::result_out_of_range) {
    // strtod's answer: infinity for a value too large, zero for one too small. The exponent's sign tells
    // which, since 32 bytes of digits alone can neither overflow nor underflow.
    bool tiny = false;
    // On a range error r.ptr still points past the whole number, so the scan sees its exponent:
    // "1e-400" becomes 0 and "1e400" infinity. In hex, 'e' is a digit and the exponent letter is
    // 'p'.
    for (const char* c = at; c < r.ptr; ++c) {
      bool exponent = hex ? (*c == 'p' || *c == 'P') : (*c == 'e' || *c == 'E');
      if (exponent) tiny = c + 1 < r.ptr && c[1] == '-';
    }
    magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  }
  value = negative ? -magnitude : magnitude;
  return static_cast<std::size_t>(r.ptr - begin);
}

bool ParseObject(JsonParser& p, JsonValue& value, int depth) {
  value.type = JsonValue::Type::Object;
  ++p.pos;
  SkipWhiteSpace(p);
  if (!AtEnd(p) && p.text[p.pos] == '}') {
    ++p.pos;
    return true;
  }
  // A comma must be followed by another key, so {"a":1,} fails in ParseJsonString; that is why the
  // empty object is dealt with before the loop.
  for (;;) {
    SkipWhiteSpace(p);
    std::string key;
    if (!ParseJsonString(p, key)) return false;
    SkipWhiteSpace(p);
    if (AtEnd(p) || p.text[p.pos] != ':') return false;
    ++p.pos;
    JsonValue member;
    if (!ParseJsonValue(p, member, depth + 1)) return false;
    value.object.emplace_back(std::move(key), std::move(member));
    SkipWhiteSpace(p);
    if (AtEnd(p)) return false;
    char next = p.text[p.pos++];
    if (next == '}') return true;
    if (next != ',') return false;
  }
}

bool ParseArray(JsonParser& p, JsonValue& value, int depth) {
  value.type = JsonValue::Type::Array;
  ++p.pos;
  SkipWhiteSpace(p);
  if (!AtEnd(p) && p.text[p.pos] == ']') {
    ++p.pos;
    return true;
  }
  // White space before an element is skipped by ParseJsonValue. After a comma it must find a
  // value, so [1,] fails on the bracket.
  for (;;) {
    JsonValue element;
    if (!ParseJsonValue(p, element, depth + 1)) return false;
    value.array.push_back(std::move(element));
    SkipWhiteSpace(p);
    if (AtEnd(p)) return false;
    char next = p.text[p.pos++];
    if (next == ']') return true;
    if (next != ',') return false;
  }
}

}  // namespace

bool MatchJsonLiteral(JsonParser& parser, std::string_view literal) {
  if (parser.pos > parser.size || parser.size - parser.pos < literal.size()) return false;
  if (std::string_view(parser.text + parser.pos, literal.size()) != literal) return false;
  parser.pos += literal.size();
  return true;
}

// Text is appended as it is read, so a failure can leave part of the string in `out`.
bool ParseJsonString(JsonParser& p, std::string& out) {
  if (AtEnd(p) || p.text[p.pos] != '"') return false;
  ++p.pos;
  while (!AtEnd(p)) {
    char c = p.text[p.pos++];
    if (c == '"') return true;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (AtEnd(p)) return false;
    char escaped = p.text[p.pos++];
    switch (escaped) {
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        std::uint32_t unit = 0;
        if (!ReadCodeUnit(p, unit)) return false;
        // A high surrogate joins the low one escaped right after it. Anything else after it is left for
        // the next round of the loop, so the high unit stays a lone one.
        if (unit >= 0xD800 && unit <= 0xDBFF && p.size - p.pos >= 2 && p.text[p.pos] == '\\' &&
            p.text[p.pos + 1] == 'u') {
          JsonParser low_at = p;
          low_at.pos += 2;
          std::uint32_t low = 0;
          if (!ReadCodeUnit(low_at, low)) return false;
          if (low >= 0xDC00 && low <= 0xDFFF) {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            p.pos = low_at.pos;
          }
        }
        AppendUtf8(out, unit);
        break;
      }
      // Quote, backslash and slash stand for themselves, and so does any other byte without a case
      // above.
      default: out += escaped; break;
    }
  }
  return false;
}

bool ParseJsonValue(JsonParser& p, JsonValue& value, int depth) {
  // Bounds the recursion, and with it the stack use: depth 64 is parsed, 65 fails.
  if (depth > kMaxJsonDepth) return false;
  if (++p.values > ValueLimit(p)) return false;
  SkipWhiteSpace(p);
  if (AtEnd(p)) return false;
  switch (p.text[p.pos]) {
    case '{': return ParseObject(p, value, depth);
    case '[': return ParseArray(p, value, depth);
    case '"':
      value.type = JsonValue::Type::String;
      return ParseJsonString(p, value.string);
    default: break;
  }
  if (MatchJsonLiteral(p, "true")) {
    value.type = JsonValue::Type::Bool;
    value.boolean = true;
    return true;
  }
  if (MatchJsonLiteral(p, "false")) {
    value.type = JsonValue::Type::Bool;
    value.boolean = false;
    return true;
  }
  // Nothing is set for null, which is why `value` has to arrive default-constructed.
  if (MatchJsonLiteral(p, "null")) return true;

  std::uint64_t left = p.size - p.pos;
  const char* begin = p.text + p.pos;
  double number = 0.0;
  // The end pointer keeps the read inside the text, which may have no terminator to stop at.
  std::size_t used = ReadNumber(begin, begin + (left < kMaxNumberBytes ? left : kMaxNumberBytes), number);
  if (used == 0) return false;
  value.type = JsonValue::Type::Number;
  value.number = number;
  p.pos += used;
  return true;
}

JsonValue::JsonValue() = default;

// A linear search; the pointer leads into this value's own `object` vector and is valid only while
// that is unchanged.
const JsonValue* JsonValue::FindMember(std::string_view key) const {
  if (type != Type::Object) return nullptr;
  for (const auto& member : object) {
    if (member.first == key) return &member.second;
  }
  return nullptr;
}

std::string JsonValue::StringMember(std::string_view key) const {
  const JsonValue* member = FindMember(key);
  if (!member || member->type != Type::String) return "";
  return member->string;
}

bool JsonValue::IsMemberTrue(std::string_view key) const {
  const JsonValue* member = FindMember(key);
  return member && member->type == Type::Bool && member->boolean;
}

}  // namespace qst
