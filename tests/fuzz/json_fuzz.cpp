// The JSON reader on any bytes: it stays inside the text and its depth limit, what it reads depends only on the
// bytes it took, and a value it read, written back, reads as the same value.
#include "fuzz/fuzz_target.h"
#include "support/json_text.h"
#include "support/release_list.h"
#include "update/json.h"

namespace qst::fuzz {

std::vector<std::string> Seeds() {
  std::vector<std::string> seeds = {
      test::ReleaseListJson({{"v1.2.0",
                              false,
                              false,
                              "https://example.invalid/v1.2.0",
                              {{"Port-1.2.0-linux-x64.zip", "https://example.invalid/a.zip", "123"},
                               {"SHA256SUMS.txt", "https://example.invalid/sums", "1e400"}}},
                             {"v2.0.0-rc1", false, true, "", {{"x", "y", "\"9\""}}}}),
      test::JsonQuote("caf\xC3\xA9 \"quoted\" back\\slash\n\x01"),
      "[\"\\u00e9\\ud83d\\ude00\\ud800x\\/\\b\\f\\n\\r\\t\", -0, 0.5e-3, 0x1p3, 1e400, -inf, nan, true, false, null]",
      "{\"a\": {\"b\": [[], {}, [1, [2, [3]]]]}, \"a\": 2, \"\": \"\"}  ",
  };
  seeds.push_back(std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']'));
  return seeds;
}

void CheckInput(std::string_view input) {
  JsonParser parser{input.data(), input.size(), 0};
  JsonValue value;
  const bool ok = ParseJsonValue(parser, value, 0);
  QST_FUZZ_CHECK(parser.pos <= input.size());
  if (!ok) return;
  QST_FUZZ_CHECK(parser.pos > 0);
  QST_FUZZ_CHECK(test::JsonDepth(value) <= kMaxJsonDepth);

  // The bytes after the value play no part in it.
  JsonParser prefix{input.data(), parser.pos, 0};
  JsonValue prefix_value;
  QST_FUZZ_CHECK(ParseJsonValue(prefix, prefix_value, 0));
  QST_FUZZ_CHECK(prefix.pos == parser.pos);
  QST_FUZZ_CHECK(test::SameJson(value, prefix_value));

  // Written back, the value reads as itself, and the whole text is taken.
  const std::string text = test::JsonText(value);
  JsonParser again{text.data(), text.size(), 0};
  JsonValue again_value;
  QST_FUZZ_CHECK(ParseJsonValue(again, again_value, 0));
  QST_FUZZ_CHECK(again.pos == text.size());
  QST_FUZZ_CHECK(test::SameJson(value, again_value));

  // A member lookup finds the first member of that key.
  for (const auto& member : value.object) {
    const JsonValue* found = value.FindMember(member.first);
    QST_FUZZ_CHECK(found != nullptr);
    const JsonValue* first = nullptr;
    for (const auto& other : value.object) {
      if (!first && other.first == member.first) first = &other.second;
    }
    QST_FUZZ_CHECK(found == first);
  }
}

}  // namespace qst::fuzz
