#pragma once
// A small JSON reader: a value tree and a recursive-descent parser over a byte range. It only reads.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qst {

// One value of any kind. Every field exists on every value; only those of its kind mean anything.
struct JsonValue {
  enum class Type { Null = 0, Bool = 1, Number = 2, String = 3, Array = 4, Object = 5 };

  Type type = Type::Null;
  bool boolean = false;
  double number = 0.0;
  std::string string;                                   // escapes resolved, UTF-8
  std::vector<JsonValue> array;                         // in document order
  std::vector<std::pair<std::string, JsonValue>> object;  // in document order; repeated keys kept

  // Defined out of line: an implicit one would make clang instantiate the pair above while JsonValue is incomplete.
  JsonValue();

  // The first member whose key equals `key` byte for byte; null when there is none or this is no object.
  const JsonValue* FindMember(std::string_view key) const;
  // The first such member's text when it is a string, else "".
  std::string StringMember(std::string_view key) const;
  // True exactly when the first such member is the boolean true.
  bool IsMemberTrue(std::string_view key) const;
};

// The cursor of one parse. The text is not copied and need not be terminated.
struct JsonParser {
  const char* text = nullptr;
  std::uint64_t size = 0;
  std::uint64_t pos = 0;     // next byte to read
  std::uint64_t values = 0;  // values read so far, nested ones included
};

// Deepest nesting accepted: the top-level value is depth 0.
inline constexpr int kMaxJsonDepth = 64;

// Most values one document may hold: a few thousand in any document, beyond that one per 16 bytes of its text,
// and never more than about a million. A value takes about a hundred bytes in memory, so the tree stays within a
// small multiple of the text (and some 150 MB at most), where "[0,0,...]" would take fifty times it.
// The service's release lists spend over 40 bytes per value, and a page of twenty releases with a thousand assets
// each, the most it allows, holds about 700,000.
inline constexpr std::uint64_t kJsonValuesInAnyText = 4096;
inline constexpr std::uint64_t kJsonBytesPerValue = 16;
inline constexpr std::uint64_t kMaxJsonValues = 1u << 20;

// Parses one value at `pos` into `value` (passed default-constructed) and moves past it. The caller checks
// that only white space follows a whole document. Fails once the parse holds more values than its text allows.
bool ParseJsonValue(JsonParser& parser, JsonValue& value, int depth);
// Parses one string literal at `pos` and appends its decoded bytes to `out`.
bool ParseJsonString(JsonParser& parser, std::string& out);
// True, and `pos` moved past it, when the text at `pos` begins with `literal`.
bool MatchJsonLiteral(JsonParser& parser, std::string_view literal);

}  // namespace qst
